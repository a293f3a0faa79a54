// SPDX-License-Identifier: MIT
#include "platform/known_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace platform;

namespace {

// Points HOME and XDG_CONFIG_HOME at a fresh folder for one test and restores them after.
class DesktopFolderTest : public ::testing::Test {
  protected:
    // The earlier values have to be kept before setenv replaces them, or the restore would put
    // back the test's own. The config folder is made here because opening a file for writing does
    // not create its folder; the settings file itself is left to each test.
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
    // Opening for writing empties an earlier file, and the text may hold several lines. The file
    // closes when this returns, so the query that follows reads all of it.
    void WriteUserDirs(const QByteArray& line) {
        QFile file(m_home.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# written by the test\n" + line + "\n");
    }
    static void Keep(const char* name, std::string& value) {
        const char* text = std::getenv(name);
        // The single control character stands for "was not set", which keeps an unset variable
        // apart from one set to an empty text.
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
        // One unit more than the 260 the function may use: the last one must still be '#'
        // afterwards. On failure the function leaves an empty text, which comes back as an empty
        // string.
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
    // Query asks for creation with TRUE, and still no folder may appear.
    EXPECT_FALSE(QDir(m_home.filePath("桌面")).exists());
}

TEST_F(DesktopFolderTest, FallsBackToDesktopInHome) {
    // No settings file is written here, so the name comes from the home folder alone.
    BOOL result = FALSE;
    EXPECT_EQ(Query(CSIDL_DESKTOPDIRECTORY, &result), m_home.filePath("Desktop"));
    EXPECT_TRUE(result);
}

// The desktop's settings read as Qt reads them, for the settings files people have.
TEST_F(DesktopFolderTest, GivesQtsAnswer) {
    const struct {
        const char* name;
        QByteArray userDirs;  // empty: no file
    } rows[] = {
        {"no settings file", QByteArray()},
        {"relative to home", "XDG_DESKTOP_DIR=\"$HOME/桌面\""},
        {"absolute", "XDG_DESKTOP_DIR=\"/srv/desktops/someone\""},
        {"home itself (desktop turned off)", "XDG_DESKTOP_DIR=\"$HOME/\""},
        {"trailing separator and dot", "XDG_DESKTOP_DIR=\"$HOME/./Schreibtisch/\""},
        {"other folders only", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\nXDG_MUSIC_DIR=\"$HOME/音乐\""},
        {"among others, after comments",
         "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
         "XDG_MUSIC_DIR=\"$HOME/m\""},
        {"without quotes", "XDG_DESKTOP_DIR=$HOME/Escritorio"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without the file of the row before it, so an empty entry really means
        // that there are no settings.
        QFile::remove(m_home.filePath("config/user-dirs.dirs"));
        if (!row.userDirs.isEmpty()) {
            WriteUserDirs(row.userDirs);
        }
        BOOL result = FALSE;
        // Ours is Qt's answer in clean form (no "." part, no trailing separator).
        EXPECT_EQ(Query(CSIDL_DESKTOP, &result).toStdString(),
                  QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                      .toStdString());
        // The home folder itself is a valid answer for the desktop, as the row for it shows; for
        // pictures the same setting means none.
        EXPECT_TRUE(result);
    }
}

TEST_F(DesktopFolderTest, ThePicturesFolderIsTheOneTheSettingsName) {
    const struct {
        const char* name;
        QByteArray userDirs;   // empty: no file
        const char* variable;  // XDG_PICTURES_DIR in the environment, or null
        const char* expected;  // below the home folder; null: none
    } rows[] = {
        {"named in the settings", "XDG_PICTURES_DIR=\"$HOME/图片\"", nullptr, "图片"},
        {"the settings before the environment", "XDG_PICTURES_DIR=\"$HOME/图片\"", "/elsewhere",
         "图片"},
        {"only in the environment", "XDG_DESKTOP_DIR=\"$HOME/桌面\"", "$HOME/Bilder", "Bilder"},
        {"nowhere", "XDG_DESKTOP_DIR=\"$HOME/桌面\"", nullptr, nullptr},
        {"the home folder itself (turned off)", "XDG_PICTURES_DIR=\"$HOME/\"", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(m_home.filePath("config/user-dirs.dirs"));
        if (!row.userDirs.isEmpty()) {
            WriteUserDirs(row.userDirs);
        }
        std::string kept;
        // The fixture does not cover this variable, and a value from the user's own session would
        // otherwise answer the row "nowhere".
        Keep("XDG_PICTURES_DIR", kept);
        if (row.variable != nullptr) {
            // A variable is taken as it stands: "$HOME" is the shell's to expand.
            const QString value =
                QString::fromUtf8(row.variable).replace(QStringLiteral("$HOME"), m_home.path());
            setenv("XDG_PICTURES_DIR", value.toUtf8().constData(), 1);
        } else {
            unsetenv("XDG_PICTURES_DIR");
        }
        BOOL result = FALSE;
        const QString found = Query(CSIDL_MYPICTURES, &result);
        // Put back right after the query, so the row's value reaches no later row or test.
        Restore("XDG_PICTURES_DIR", kept);
        if (row.expected != nullptr) {
            EXPECT_EQ(found, m_home.filePath(QString::fromUtf8(row.expected)));
            EXPECT_TRUE(result);
        } else {
            // In the row for the home folder, "$HOME/" expands to the home path with a trailing
            // separator. Cleaned, it equals the home folder and is refused.
            EXPECT_EQ(found, QString());
            EXPECT_FALSE(result);
        }
        // The empty case is tested first because a QDir made from an empty path means the current
        // folder, which exists.
        EXPECT_TRUE(found.isEmpty() || !QDir(found).exists());  // named, never created
    }
}

TEST_F(DesktopFolderTest, RefusesOtherFoldersAndNullBuffers) {
    // Starting from TRUE shows that the refusal really wrote FALSE.
    BOOL result = TRUE;
    EXPECT_EQ(Query(0x0005, &result), QString());  // the documents folder is not offered
    EXPECT_FALSE(result);
    // Called directly, since Query always supplies a buffer.
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, nullptr, CSIDL_DESKTOP, FALSE));
}

TEST_F(DesktopFolderTest, RefusesAPathThatDoesNotFit) {
    // The path has 301 units, the separator and 300 letters, where at most 259 fit beside the
    // terminator. It is refused whole, not cut short to a different folder's name.
    WriteUserDirs("XDG_DESKTOP_DIR=\"/" + QByteArray(300, 'd') + "\"");
    BOOL result = TRUE;
    EXPECT_EQ(Query(CSIDL_DESKTOP, &result), QString());
    EXPECT_FALSE(result);
}

}  // namespace
