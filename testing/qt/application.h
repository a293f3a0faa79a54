// SPDX-License-Identifier: MIT
#pragma once
// Test helpers for code that runs Qt widgets: one QApplication for the test program, and a way
// to answer a modal window (message box, picker) that the code under test opens and runs.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace testing_support {

// Never destroyed: Qt's own static objects (input devices made by QTest) go at exit in an order
// of their own, and an application object torn down among them crashes the test on its way out.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Once `find` gives a visible window of type T (within about 10 s), calls `answer` with it on
// the application's thread. The returned flag turns true when `answer` ran, so a test can tell
// an expected window that never came. The watch ends when the flag is dropped, so it never
// answers a window of a later test.
template <class T>
[[nodiscard]] std::shared_ptr<bool> AnswerWhenUp(QWidget* (*find)(),
                                                 std::function<void(T*)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(&TestApplication());
    auto tries = std::make_shared<int>(0);
    std::weak_ptr<bool> watched = answered;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, watched, find, answer] {
        const std::shared_ptr<bool> flag = watched.lock();
        T* window = qobject_cast<T*>(find());
        if (flag && window != nullptr && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *flag = true;
            answer(window);
        } else if (!flag || ++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return answered;
}

// A modal window: a message box, a picker, a dialog run with exec().
template <class T>
[[nodiscard]] std::shared_ptr<bool> AnswerModal(std::function<void(T*)> answer) {
    return AnswerWhenUp<T>(&QApplication::activeModalWidget, std::move(answer));
}

}  // namespace testing_support
