// SPDX-License-Identifier: MIT
#pragma once
// Keeps a top-level window wholly on its screen at any scale: when it is shown, and again once
// the window manager has put its frame around it (its title bar stays reachable even where the
// screen is smaller than the window).

#include <QObject>

class QWidget;

namespace quillmoth {

class CWindowPlacement : public QObject {
    Q_OBJECT

  public:
    // For `window`, which owns the placement.
    explicit CWindowPlacement(QWidget* window);

    // From the window's showEvent, after the base class has placed it: a non-spontaneous show
    // puts the window on its screen, and once more when the window manager has framed it.
    void OnShown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Moves the window so that its frame lies in its screen's available area; a frame larger
    // than the area keeps its top left corner, where the title bar starts, in the area.
    void KeepOnScreen();

    QWidget* m_pWindow;
};

}  // namespace quillmoth
