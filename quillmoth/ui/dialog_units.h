// SPDX-License-Identifier: MIT
#pragma once
// Dialog units to pixels, as a dialog template is laid out: 4 horizontal units are the dialog
// font's average character width, 8 vertical units its character height.

#include <QFont>
#include <QRect>

namespace quillmoth {

class CDialogUnits {
  public:
    explicit CDialogUnits(const QFont& font);

    // The base units in pixels: the average width of the Latin letters, and the font's height.
    [[nodiscard]] int BaseWidth() const { return m_nBaseWidth; }
    [[nodiscard]] int BaseHeight() const { return m_nBaseHeight; }

    // Rounded to the nearest pixel, as MulDiv rounds.
    [[nodiscard]] int X(int units) const;
    [[nodiscard]] int Y(int units) const;
    [[nodiscard]] QRect Rect(int x, int y, int width, int height) const;

  private:
    int m_nBaseWidth;
    int m_nBaseHeight;
};

// The dialog font: a 9-point sans face that holds Chinese characters.
[[nodiscard]] QFont DialogFont();

}  // namespace quillmoth
