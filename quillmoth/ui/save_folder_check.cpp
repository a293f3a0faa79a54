// SPDX-License-Identifier: MIT
#include "quillmoth/ui/save_folder_check.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"

namespace quillmoth {

namespace {

// The time part of a run folder's name is always fourteen digits.
const CStringW kAnyTime = u"20000101000000";

QString ReasonText(int error) {
    const CStringW reason = SystemReasonText(std::error_code(error, std::generic_category()));
    return QString::fromUtf16(reason.GetString(), reason.GetLength());
}

}  // namespace

bool RunFolderNameFits(const CStringW& keyword) {
    const CStringW name = RunFolderName(keyword, kAnyTime);
    const QString text = QString::fromUtf16(name.GetString(), name.GetLength());
    for (const QString& part : text.split(QLatin1Char('/'))) {
        if (part.toUtf8().size() > kLongestFolderName) {
            return false;
        }
    }
    return true;
}

QString SaveFolderUnusableReason(const QString& folder) {
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    // The run makes the folders that are missing: the nearest one that exists must take them.
    while (!QFileInfo::exists(at) && at != QDir::rootPath()) {
        at = QFileInfo(at).path();
    }
    if (!QFileInfo(at).isDir()) {
        return ReasonText(ENOTDIR);
    }
    if (::access(QFile::encodeName(at).constData(), W_OK | X_OK) != 0) {
        return ReasonText(errno);
    }
    return QString();
}

}  // namespace quillmoth
