// SPDX-License-Identifier: MIT
// Against a real RFC 868 service: xinetd's built-in "time" service, started by the test on
// 127.0.0.1 on a port of its own, compared with the system clock.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "brasswick.h"
#include "platform/tcp_client.h"
#include "testing/loopback_socket.h"
#include "testing/time_service_stub.h"

using namespace testing_support;
using namespace platform;

// Handed to the spawn call so that xinetd inherits the test's environment.
extern char** environ;

namespace {

// One xinetd process serving only the internal time service, stopped when the object goes.
class CXinetdTimeService {
  public:
    // Does not throw on failure: the reason is stored in m_strProblem, and the test asks IsRunning
    // before it uses the port.
    CXinetdTimeService() {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/brasswick-xinetd-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            m_strProblem = "cannot make a temporary folder";
            return;
        }
        m_strFolder = pattern;
        // A port picked free may be taken again before xinetd binds it: a few tries.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A new port for each attempt, so the configuration has to be written again before
            // each start.
            m_nPort = UnusedLoopbackPort();
            WriteConfig();
            // Drops the previous attempt's reason; a leftover text would make a running service
            // look failed.
            m_strProblem.clear();
            if (Start()) {
                return;
            }
        }
    }

    // Stops and reaps the process before its files are removed.
    ~CXinetdTimeService() {
        // The test matters: kill with a pid of -1 would signal every process the user may signal.
        if (m_nPid > 0) {
            kill(m_nPid, SIGTERM);
            int status = 0;
            waitpid(m_nPid, &status, 0);
        }
        if (!m_strFolder.empty()) {
            // rmdir works only on an empty folder, so the files must go first. One that was not
            // created just makes its unlink fail, which is ignored.
            for (const char* name : {"/xinetd.conf", "/xinetd.pid", "/xinetd.log"}) {
                unlink((m_strFolder + name).c_str());
            }
            rmdir(m_strFolder.c_str());
        }
    }

    // An empty problem text is the sign of success, so every failing path has to set one.
    bool IsRunning() const { return m_strProblem.empty(); }
    // Why the service is not running, with xinetd's own log.
    std::string Problem() const { return m_strProblem + "\n" + Log(); }
    unsigned short Port() const { return m_nPort; }

  private:
    void WriteConfig() const {
        // The stream closes when this method returns, so the file is complete before Start hands
        // it to xinetd.
        std::ofstream config(m_strFolder + "/xinetd.conf");
        // INTERNAL makes xinetd answer by itself instead of starting a program, and the bind line
        // keeps the port on loopback.
        config << "defaults\n{\n}\n"
               << "service time\n{\n"
               << "\ttype = INTERNAL UNLISTED\n"
               << "\tid = time-stream\n"
               << "\tsocket_type = stream\n"
               << "\tprotocol = tcp\n"
               << "\twait = no\n"
               << (geteuid() == 0 ? "\tuser = root\n" : "") << "\tbind = 127.0.0.1\n"
               << "\tport = " << m_nPort << "\n}\n";
    }

    // True once the service answers on its port; otherwise m_strProblem says why.
    bool Start() {
        // The fixed path is tried first because /usr/sbin may not be on the search path; otherwise
        // posix_spawnp looks the bare name up.
        const char* program = access("/usr/sbin/xinetd", X_OK) == 0 ? "/usr/sbin/xinetd" : "xinetd";
        // These strings are named variables because argv keeps pointers into them until the spawn
        // call.
        const std::string config = m_strFolder + "/xinetd.conf";
        const std::string pidFile = m_strFolder + "/xinetd.pid";
        const std::string log = m_strFolder + "/xinetd.log";
        // With -dontfork the spawned process stays the service itself, so m_nPid is the right one
        // to watch, signal and reap.
        const char* argv[] = {program,         "-f",       config.c_str(), "-dontfork", "-pidfile",
                              pidFile.c_str(), "-filelog", log.c_str(),    nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order they are added: standard output has to be the log before
        // standard error is made a copy of it.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&m_nPid, program, &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns the error number directly. After a failure the pid has no defined
        // value, so it is reset before the destructor looks at it.
        if (spawned != 0) {
            m_nPid = -1;
            m_strProblem = "xinetd cannot be started (is it installed?)";
            return false;
        }
        // Ready once the port answers; a bounded wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // Without blocking, waitpid returns the pid only when the process has ended. It is
            // reaped by then, so the pid is cleared to keep the destructor from signalling a
            // number that may be in use again.
            if (waitpid(m_nPid, &status, WNOHANG) == m_nPid) {
                m_nPid = -1;
                m_strProblem = "xinetd ended at start-up";
                return false;
            }
            CTcpClient probe;
            // A connection that succeeds is enough; the probe does not read the time and closes
            // when it goes out of scope.
            if (probe.Connect("127.0.0.1", m_nPort, 500) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_strProblem = "xinetd did not open its port within 10 s";
        // Ends and reaps the process here, so that the next attempt can overwrite m_nPid without
        // leaving this one running.
        kill(m_nPid, SIGTERM);
        int status = 0;
        waitpid(m_nPid, &status, 0);
        m_nPid = -1;
        return false;
    }

    // Gives empty text when the log does not exist, for instance when no process was started.
    std::string Log() const {
        std::ifstream in(m_strFolder + "/xinetd.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_strFolder;
    std::string m_strProblem;
    unsigned short m_nPort = 0;
    // Positive only while there is a child that has not been reaped.
    pid_t m_nPid = -1;
};

TEST(InternetTimePeer, AgreesWithTheSystemClock) {
    const CXinetdTimeService service;
    // A machine without xinetd skips the test instead of failing it, and the message carries the
    // reason and the log.
    if (!service.IsRunning()) {
        GTEST_SKIP() << "no RFC 868 service to test against: " << service.Problem();
    }
    const std::string setting = "127.0.0.1:" + std::to_string(service.Port());
    setenv("BRASSWICK_TIME_SERVERS", setting.c_str(), 1);

    CStringW seconds;
    ASSERT_EQ(GetInternetTime(&seconds, 0), 0u);
    const long long now = static_cast<long long>(std::time(nullptr));
    // Format 0 yields decimal digits only, so narrowing each unit to a char loses nothing.
    const long long answered = std::stoll(std::string(seconds.Str().begin(), seconds.Str().end()));
    // The two clocks are read one after the other, so a few seconds are allowed for a slow run.
    EXPECT_LE(std::llabs(answered - now), 5) << "service said " << answered << ", clock " << now;

    CStringW digits;
    ASSERT_EQ(GetInternetTime(&digits, 4), 0u);
    // Only the length is compared, four digits for the year and two for each of five fields,
    // because the time moves on between the calls.
    EXPECT_EQ(digits.GetLength(), 14);
    unsetenv("BRASSWICK_TIME_SERVERS");
}

}  // namespace
