// SPDX-License-Identifier: MIT
#pragma once
// The main window's control template: every control with its id, kind, text and place in
// dialog units at the window's least size, in template order (which is also the tab order of
// the controls that take the focus), how it follows a window that grows, and the routines that
// build the widgets from it and place them.
//
// The window's least size is 310 x 233 units plus the room of the sections shown between the
// save folder and the log (the collector's options, the engines' progress). Grown wider, the
// frames, the keyword box, the folder box and the log take the extra width, and the buttons on
// the right keep their distance from the right edge; grown taller, the log takes the extra
// height and the buttons beside it keep their distance from the bottom.

#include <QSize>

#include <map>
#include <vector>

class QWidget;

namespace quillmoth {

class CDialogUnits;
class CLogView;

inline constexpr int kTemplateWidthUnits = 310;
inline constexpr int kTemplateHeightUnits = 233;
// Where the sections go, and how wide they are at the least size.
inline constexpr int kSectionsLeftUnits = 15;
inline constexpr int kSectionsTopUnits = 123;
inline constexpr int kSectionsWidthUnits = 279;

struct ControlTemplate;

// The controls made from the template, by id (frames and labels have none).
struct TemplateControls {
    std::map<int, QWidget*> mapById;
    CLogView* pLog = nullptr;
    // Every control with its template row, for the layout.
    std::vector<std::pair<QWidget*, const ControlTemplate*>> vecPlaced;
};

// Makes the template's controls as children of `dialog`, places them by `units` at the least
// size and chains the tab order of those with an id. Group boxes are frames only: below the
// controls they frame, taking neither the focus nor a click; a frame's accelerator gives the
// focus to the control it frames. Texts carry their accelerators ("(&K)").
[[nodiscard]] TemplateControls CreateTemplateControls(QWidget* dialog, const CDialogUnits& units);

// Places the controls for a window of `size` pixels with `sectionsHeight` pixels of sections.
void LayOutTemplateControls(const TemplateControls& controls, const CDialogUnits& units, QSize size,
                            int sectionsHeight);

// The window's least size with `sectionsHeight` pixels of sections.
[[nodiscard]] QSize TemplateMinimumSize(const CDialogUnits& units, int sectionsHeight);

}  // namespace quillmoth
