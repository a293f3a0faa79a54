// SPDX-License-Identifier: MIT
#include "quillmoth/ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "quillmoth/ui/resource.h"

namespace quillmoth {

// Builds the box on the stack and runs it in a nested event loop until it is answered. The box is
// destroyed on return, which also clears the caller's QPointer.
int QuillmothMessageBox(QWidget* owner, const QString& text, ENUM_MESSAGE_BUTTONS buttons,
                        QPointer<QMessageBox>* shown) {
    QMessageBox box(owner);
    if (shown != nullptr) {
        *shown = &box;
    }
    box.setWindowTitle(QStringLiteral("提示"));
    box.setText(text);
    // Without an owner there is no window to be modal to, so the whole application is blocked.
    box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (buttons == MESSAGE_BUTTONS_OK) {
        box.setIcon(QMessageBox::Warning);
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return IDOK;
    }
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Compared with Yes, so that a box closed without a click on either button counts as No.
    return box.clickedButton() == yes ? IDYES : IDNO;
}

}  // namespace quillmoth
