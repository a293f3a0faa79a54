// SPDX-License-Identifier: MIT
#pragma once
// HWND: a window handle. On this platform a window is a Qt widget; the handle is the widget's
// address, opaque to code that does not include Qt. A null handle means "no owner window".

#include "platform/win_types.h"

class QWidget;
struct HWND__;
using HWND = HWND__*;

inline HWND HwndFromWidget(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}
inline QWidget* WidgetFromHwnd(HWND window) {
    return reinterpret_cast<QWidget*>(window);
}
