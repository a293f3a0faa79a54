// SPDX-License-Identifier: MIT
// /proc readers. Everything is read as text at the moment of the call: the answers are snapshots
// of a system that keeps changing, like the Windows tables they stand in for.

#include "platform/proc_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <string>

#include "platform/file_descriptor.h"

namespace platform {

namespace {

struct CDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using CDirHandle = std::unique_ptr<DIR, CDirCloser>;

// Picks the numbered entries out of /proc and fd directories; ".", ".." and names such as "self"
// fail.
bool IsDecimal(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Succeeds only if the whole text is a number that fits the type: "1F90" fails in base 10 because
// parsing stops at the F. On such a partial match *value has already been changed, so use it only
// after true.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value, int base = 10) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value, base);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// Cuts the next blank-separated field off the front of *line: "  a b" gives "a" and leaves " b".
// Once nothing is left it keeps returning empty fields, so callers need not count them first.
std::string_view NextField(std::string_view* line) {
    const std::size_t start = line->find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        *line = {};
        return {};
    }
    line->remove_prefix(start);
    // The last field has no blank after it; the minimum turns npos into the end of the line.
    const std::size_t end = std::min(line->find_first_of(" \t"), line->size());
    const std::string_view field = line->substr(0, end);
    line->remove_prefix(end);
    return field;
}

// The whole of a /proc file (close-on-exec, as every descriptor the library opens); empty when
// it cannot be read.
std::string ReadWhole(const std::string& path) {
    std::string text;
    const CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsValid()) {
        return text;
    }
    char buffer[8192];
    while (true) {
        // Reads until 0 because /proc files do not report a useful size beforehand. An error other
        // than EINTR ends the loop with whatever was read so far.
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// Each entry in a process's fd directory is a link, and a socket's link reads like
// "socket:[4242]", which is compared with `wanted` as a whole.
bool HoldsSocket(const std::string& processDir, const std::string& wanted) {
    const std::string fdDir = processDir + "/fd";
    CDirHandle dir(::opendir(fdDir.c_str()));
    if (!dir) {
        return false;  // gone, or another user's
    }
    // readlink adds no terminator and cuts long targets. The wanted text has at most 29
    // characters, so a cut target cannot match by accident.
    char target[64];
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsDecimal(entry->d_name)) {
            continue;
        }
        const std::string link = fdDir + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<DWORD> ReadParentProcessId(DWORD processId) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(processId) + "/stat");
    // The command name sits in parentheses and may itself hold ")" and blanks.
    const std::size_t close = stat.rfind(')');
    // Also covers the empty text of a process that does not exist.
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // For "42 (a) b) S 7 ..." the last ")" leaves " S 7 ...", so skipping the state yields parent
    // 7.
    std::string_view rest = std::string_view(stat).substr(close + 1);
    NextField(&rest);  // state
    DWORD parent = 0;
    if (!ParseNumber(NextField(&rest), &parent)) {
        return std::nullopt;
    }
    return parent;
}

std::optional<std::uint64_t> FindTcpSocketByLocalPort(std::string_view table, int port) {
    if (port < 0 || port > 0xFFFF) {
        return std::nullopt;
    }
    bool header = true;
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        std::string_view line = table.substr(0, end);
        // The last line may lack a newline; the minimum keeps the removal within the view.
        table.remove_prefix(std::min(end + 1, table.size()));
        if (header) {
            header = false;
            continue;
        }
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        std::string_view fields[10];
        // tx:rx and tr:when count as one field each, which puts the inode at index 9. A short row
        // leaves empty fields, which fail to parse below.
        for (std::string_view& field : fields) {
            field = NextField(&line);
        }
        const std::size_t colon = fields[1].find(':');
        unsigned localPort = 0;
        std::uint64_t inode = 0;
        // The port is the hexadecimal part after the colon: "0100007F:1F90" gives 0x1F90, that is
        // 8080.
        if (colon == std::string_view::npos ||
            !ParseNumber(fields[1].substr(colon + 1), &localPort, 16) ||
            !ParseNumber(fields[9], &inode)) {
            continue;
        }
        if (localPort == static_cast<unsigned>(port)) {
            // May be 0 for a closing connection, which FindSocketHolder answers with nothing.
            return inode;
        }
    }
    return std::nullopt;
}

std::optional<DWORD> FindSocketHolder(std::uint64_t inode) {
    if (inode == 0) {
        return std::nullopt;
    }
    // Must match the kernel's link text exactly, as HoldsSocket compares whole strings.
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    CDirHandle proc(::opendir("/proc"));
    if (!proc) {
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        DWORD pid = 0;
        // The cheap name checks come first, so fd directories are opened only for processes. One
        // that cannot be opened counts as not holding the socket.
        if (IsDecimal(entry->d_name) && ParseNumber(std::string_view(entry->d_name), &pid) &&
            HoldsSocket(std::string("/proc/") + entry->d_name, wanted)) {
            return pid;
        }
    }
    return std::nullopt;
}

std::optional<DWORD> FindTcpPortOwner(int port) {
    if (port < 0 || port > 0xFFFF) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> inode =
        FindTcpSocketByLocalPort(ReadWhole("/proc/net/tcp"), port);
    return inode ? FindSocketHolder(*inode) : std::nullopt;
}

}  // namespace platform
