#pragma once
// Test helpers for code that runs Qt widgets: one QApplication for the test program, and a way
// to answer a modal window (message box, picker) that the code under test opens and runs.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// Once a modal window of type T is up (within about 10 s), calls `answer` with it on the
// application's thread. The returned flag turns true when `answer` ran, so a test can tell an
// expected window that never came.
template <class T>
std::shared_ptr<bool> AnswerModal(std::function<void(T*)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(&TestApplication());
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answered, answer] {
        T* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window != nullptr && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(window);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return answered;
}
