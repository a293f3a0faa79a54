// SPDX-License-Identifier: MIT
#pragma once
// Test helper: input a user gives a widget that QTest has no call for.

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace testing_support {

// Turns the mouse wheel over the middle of `target` by `notches` (positive: away from the user,
// which scrolls a view towards its first line). Each notch is its own event, as a wheel sends
// them.
inline void TurnWheel(QWidget* target, int notches) {
    const QPointF inside(target->width() / 2.0, target->height() / 2.0);
    const int step = notches > 0 ? 120 : -120;
    for (int notch = 0; notch < (notches > 0 ? notches : -notches); ++notch) {
        QWheelEvent wheel(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, step),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
}

}  // namespace testing_support
