#include "platform/known_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace platform;

namespace {

// Points HOME and XDG_CONFIG_HOME at a fresh folder for one test and restores them after.
class DesktopFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        Keep("HOME", m_strHome);
        Keep("XDG_CONFIG_HOME", m_strConfig);
        setenv("HOME", m_home.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8().constData(), 1);
        QDir(m_home.path()).mkpath("config");
    }
    void TearDown() override {
        Restore("HOME", m_strHome);
        Restore("XDG_CONFIG_HOME", m_strConfig);
    }
    void WriteUserDirs(const QByteArray& line) {
        QFile file(m_home.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# written by the test\n" + line + "\n");
    }
    static void Keep(const char* name, std::string& value) {
        const char* text = std::getenv(name);
        value = text != nullptr ? text : "\x01";
    }
    static void Restore(const char* name, const std::string& value) {
        if (value == "\x01") {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    }
    QString Query(int folder, BOOL* result) {
        char16_t buffer[261];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        *result = SHGetSpecialFolderPathW(nullptr, buffer, folder, TRUE);
        EXPECT_EQ(buffer[260], u'#');  // nothing behind the 260 units
        return QString::fromUtf16(buffer);
    }

    QTemporaryDir m_home;
    std::string m_strHome;
    std::string m_strConfig;
};

TEST_F(DesktopFolderTest, FollowsTheDesktopsSettingsWithoutCreatingTheFolder) {
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/桌面\"");
    BOOL result = FALSE;
    EXPECT_EQ(Query(CSIDL_DESKTOP, &result), m_home.filePath("桌面"));
    EXPECT_TRUE(result);
    EXPECT_FALSE(QDir(m_home.filePath("桌面")).exists());
}

TEST_F(DesktopFolderTest, FallsBackToDesktopInHome) {
    BOOL result = FALSE;
    EXPECT_EQ(Query(CSIDL_DESKTOPDIRECTORY, &result), m_home.filePath("Desktop"));
    EXPECT_TRUE(result);
}

TEST_F(DesktopFolderTest, RefusesOtherFoldersAndNullBuffers) {
    BOOL result = TRUE;
    EXPECT_EQ(Query(0x0005, &result), QString());  // the documents folder is not offered
    EXPECT_FALSE(result);
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, nullptr, CSIDL_DESKTOP, FALSE));
}

TEST_F(DesktopFolderTest, RefusesAPathThatDoesNotFit) {
    WriteUserDirs("XDG_DESKTOP_DIR=\"/" + QByteArray(300, 'd') + "\"");
    BOOL result = TRUE;
    EXPECT_EQ(Query(CSIDL_DESKTOP, &result), QString());
    EXPECT_FALSE(result);
}

}  // namespace
