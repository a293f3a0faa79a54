// SPDX-License-Identifier: MIT
#pragma once
// Test helper: a stand-in for the desktop's opener (xdg-open) first on PATH for the life of the
// object. It appends each argument it gets, one a line, to a record file and exits with the
// status the test chose. PATH is restored afterwards.

#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testing_support {

class CFakeOpener {
  public:
    explicit CFakeOpener(int exitStatus) {
        const char* path = std::getenv("PATH");
        m_strPath = path != nullptr ? path : "";
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QFile file(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        if (exitStatus >= 0 && file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done"
                                      " >> '%1'\nexit %2\n")
                           .arg(Record(), QString::number(exitStatus))
                           .toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // A negative status means no opener at all: PATH then holds only the empty folder.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        setenv("PATH", (exitStatus >= 0 ? bin + ":/usr/bin:/bin" : bin).toUtf8().constData(), 1);
    }
    ~CFakeOpener() { setenv("PATH", m_strPath.c_str(), 1); }
    CFakeOpener(const CFakeOpener&) = delete;
    CFakeOpener& operator=(const CFakeOpener&) = delete;

    QString Record() const { return m_dir.filePath(QStringLiteral("record.txt")); }
    // What the opener was given so far, and forgets it.
    QString TakeRecorded() const {
        QFile file(Record());
        const QString text =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        QFile::remove(Record());
        return text;
    }

  private:
    QTemporaryDir m_dir;
    std::string m_strPath;
};

}  // namespace testing_support
