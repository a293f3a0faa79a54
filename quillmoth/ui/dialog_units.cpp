// SPDX-License-Identifier: MIT
#include "quillmoth/ui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace quillmoth {

namespace {

// Turns dialog units into pixels for one font. The constructor measures the font once into two
// base sizes, and X, Y and Rect scale by them through one rounding division. A later font change
// has no effect on an existing object.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Half the divisor, added away from zero, makes the truncating division round: with a base
    // width of 7, 2 units give (14 + 2) / 4 = 4.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average over the 52 Latin letters, rounded, as the dialog manager measures it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing by 26 leaves twice the average, which is then halved with rounding: 390 pixels give
    // 15, then 8.
    m_nBaseWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_nBaseHeight = metrics.height();
    if (m_nBaseWidth < 1) {
        m_nBaseWidth = 1;
    }
    if (m_nBaseHeight < 1) {
        m_nBaseHeight = 1;
    }
}

int CDialogUnits::X(int units) const {
    return MulDiv(units, m_nBaseWidth, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, m_nBaseHeight, 8);
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const {
    // Each value is rounded by itself, so the right edge may differ by a pixel from X(x + width).
    return QRect(X(x), Y(y), X(width), Y(height));
}

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    return font;
}

}  // namespace quillmoth
