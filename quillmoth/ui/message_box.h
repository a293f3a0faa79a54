// SPDX-License-Identifier: MIT
#pragma once
// The program's message boxes: caption "提示", buttons in Chinese, modal to their owner.

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace quillmoth {

enum ENUM_MESSAGE_BUTTONS { MESSAGE_BUTTONS_OK, MESSAGE_BUTTONS_YES_NO };

// Shows `text` and waits for the answer: IDOK for the OK box; IDYES or IDNO for the yes/no box
// (closing it with the close box or Escape answers No). While the box is up, `shown` (when
// given) points at it, so that its owner can close it again (QDialog::done), which answers No.
int QuillmothMessageBox(QWidget* owner, const QString& text, ENUM_MESSAGE_BUTTONS buttons,
                        QPointer<QMessageBox>* shown = nullptr);

}  // namespace quillmoth
