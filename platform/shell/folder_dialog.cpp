// SPDX-License-Identifier: MIT
#include "platform/shell/shell_plugin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include "platform/known_folder.h"

namespace platform::shell {
namespace {

// Runs a modal Qt folder picker and turns the choice into a newly allocated item list that passes
// to the caller. BrowseForFolder sets the dialog up from the description, lets the caller's
// callback reach it before it runs, and writes the display name back through the description. A
// null result means either that no dialog could run here or that nothing was chosen.
QString StartFolder(PCIDLIST_ABSOLUTE root) {
    if (root != nullptr && !root->strPath.empty()) {
        return QString::fromStdU16String(root->strPath);
    }
    // No root: the picker opens on the user's desktop, as the shell's picker does.
    char16_t desktop[MAX_PATH];
    if (SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOP, FALSE) &&
        QFileInfo(QString::fromUtf16(desktop)).isDir()) {
        return QString::fromUtf16(desktop);
    }
    return QDir::homePath();
}

// Cuts the text to fit with its terminator: with a capacity of 4, "folder" becomes "fol". The
// capacity must be at least 1, or capacity - 1 wraps around.
void CopyCut(const QString& text, char16_t* destination, std::size_t capacity) {
    const std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, destination);
    destination[length] = u'\0';
}

}  // namespace

PIDLIST_ABSOLUTE BrowseForFolder(BROWSEINFOW* description) {
    // Widgets need a QApplication, not just a QCoreApplication, and may be used only on its
    // thread.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return nullptr;
    }
    QWidget* owner = WidgetFromHwnd(description->hwndOwner);
    const QString title =
        description->lpszTitle != nullptr ? QString::fromUtf16(description->lpszTitle) : QString();

    // Qt's own dialog, not the desktop's: it behaves the same on every desktop and offers the
    // new-folder button that the new dialog style asks for.
    QFileDialog dialog(owner, title, StartFolder(description->pidlRoot));
    dialog.setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if ((description->ulFlags & BIF_NEWDIALOGSTYLE) == 0) {
        options |= QFileDialog::ReadOnly;
    }
    dialog.setOptions(options);
    if ((description->ulFlags & BIF_RETURNONLYFSDIRS) != 0) {
        dialog.setSupportedSchemes({QStringLiteral("file")});
    }
    dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // The callback runs before exec, so what it changes through the handle is in place when the
    // dialog appears.
    if (description->lpfn != nullptr) {
        description->lpfn(HwndFromWidget(&dialog), BFFM_INITIALIZED, 0, description->lParam);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) {
        return nullptr;
    }
    const QUrl chosen = dialog.selectedUrls().constFirst();
    auto* item = new ITEMIDLIST;
    QString displayName = chosen.fileName();
    if (chosen.isLocalFile()) {
        const QString path = QDir::cleanPath(chosen.toLocalFile());
        item->strPath = path.toStdU16String();
        displayName = QFileInfo(path).fileName();
        // The root folder has no file name, so "/" is shown as itself, while "/home/music" is
        // shown as "music".
        if (displayName.isEmpty()) {
            displayName = path;
        }
    }
    if (description->pszDisplayName != nullptr) {
        CopyCut(displayName, description->pszDisplayName, MAX_PATH);
    }
    description->iImage = 0;
    return item;
}

}  // namespace platform::shell
