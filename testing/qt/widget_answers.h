// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the dialog's tests: waiting with the event loop running, answering message boxes
// and popup menus the dialog opens; the text conversions come from qt_text.h.

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/cstring.h"
#include "testing/qt/application.h"
#include "testing/qt/qt_text.h"

namespace testing_support {

// Runs the event loop until `done` holds, at most `limitMs`; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// What a message box showed, and which of its buttons it offered.
struct CSeenBox {
    bool bShown = false;
    QString strText;
    QString strTitle;
    QStringList listButtons;
    bool bModalToOwner = false;
    std::shared_ptr<bool> pWatch;  // keeps the watch for the box going
};

// Answers the next message box by pressing the button captioned `button` ("确定", "是", "否").
[[nodiscard]] inline std::shared_ptr<CSeenBox> AnswerBox(const QString& button) {
    auto answered = std::make_shared<CSeenBox>();
    std::weak_ptr<CSeenBox> weak = answered;
    answered->pWatch = AnswerModal<QMessageBox>([weak, button](QMessageBox* box) {
        const std::shared_ptr<CSeenBox> seen = weak.lock();
        if (!seen) {
            return;
        }
        seen->bShown = true;
        seen->strText = box->text();
        seen->strTitle = box->windowTitle();
        seen->bModalToOwner = box->parentWidget() != nullptr && box->isModal();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* offered : box->buttons()) {
            seen->listButtons << offered->text();
            if (offered->text() == button) {
                chosen = offered;
            }
        }
        if (chosen != nullptr) {
            chosen->click();
        } else {
            box->done(0);
        }
    });
    return answered;
}

// Once a popup menu is up, calls `answer` with it (while the returned flag is held).
[[nodiscard]] inline std::shared_ptr<bool> AnswerPopup(std::function<void(QMenu*)> answer) {
    return AnswerWhenUp<QMenu>(&QApplication::activePopupWidget, std::move(answer));
}

}  // namespace testing_support
