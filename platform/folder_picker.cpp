#include "platform/folder_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

QString StartFolder(PCIDLIST_ABSOLUTE root) {
    if (root != nullptr && !root->strPath.empty()) {
        return QString::fromStdU16String(root->strPath);
    }
    // No root: the picker opens on the user's desktop, as the shell's picker does.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

void CopyCut(const QString& text, char16_t* destination, std::size_t capacity) {
    const std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, destination);
    destination[length] = u'\0';
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* description) {
    if (description == nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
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

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, LPWSTR path) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = u'\0';
    if (item == nullptr || item->strPath.empty() || item->strPath.size() >= std::size_t{MAX_PATH}) {
        return FALSE;
    }
    std::copy(item->strPath.begin(), item->strPath.end(), path);
    path[item->strPath.size()] = u'\0';
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE item) {
    delete item;
}
