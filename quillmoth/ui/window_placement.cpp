// SPDX-License-Identifier: MIT
#include "quillmoth/ui/window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quillmoth {

CWindowPlacement::CWindowPlacement(QWidget* window) : QObject(window), m_pWindow(window) {}

bool CWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pWindow->windowHandle() && event->type() == QEvent::Expose &&
        m_pWindow->isVisible()) {
        watched->removeEventFilter(this);
        KeepOnScreen();
    }
    return QObject::eventFilter(watched, event);
}

void CWindowPlacement::OnShown() {
    KeepOnScreen();
    // A window manager puts its frame around the window once it is mapped, keeping the
    // window's own place: the title bar can then stand above the screen. The frame is known
    // when the window is first exposed.
    if (m_pWindow->frameGeometry() == m_pWindow->geometry() &&
        m_pWindow->windowHandle() != nullptr) {
        m_pWindow->windowHandle()->installEventFilter(this);
    }
}

void CWindowPlacement::KeepOnScreen() {
    const QScreen* screen = m_pWindow->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = m_pWindow->frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    // Until the window manager has framed the window, its place is asked for as the frame's:
    // the manager then puts the frame there, title bar included. Asked for as the window's, it
    // would keep the window there and put the title bar above it, and Qt may not learn of the
    // frame at all, since the window does not move.
    if (frame == m_pWindow->geometry() && m_pWindow->windowHandle() != nullptr) {
        m_pWindow->windowHandle()->setFramePosition(QPoint(x, y));
    } else if (x != frame.left() || y != frame.top()) {
        m_pWindow->move(x, y);  // a window's position is its frame's
    }
}

}  // namespace quillmoth
