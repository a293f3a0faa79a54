// SPDX-License-Identifier: MIT
#include "quillmoth/ui/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "quillmoth/ui/app_icon.h"
#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/resource.h"

namespace quillmoth {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(tr("关于 Quillmoth"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    const CDialogUnits units(font());

    auto* icon = new QLabel(this);
    const QRect iconRect = units.Rect(21, 27, 18, 18);
    icon->setGeometry(iconRect.topLeft().x(), iconRect.top(), 32, 32);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));

    auto* version = new QLabel(tr("Quillmoth，1.0 版"), this);
    version->setGeometry(units.Rect(53, 19, 114, 8));
    version->setObjectName(QStringLiteral("IDC_STATIC_VERSION"));

    m_btnOk = new QPushButton(tr("确定"), this);
    m_btnOk->setGeometry(units.Rect(132, 62, 50, 14));
    m_btnOk->setObjectName(QStringLiteral("IDOK"));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.X(189), units.Y(83));
}

}  // namespace quillmoth
