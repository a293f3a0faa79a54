#pragma once
// The main window's control template: every control with its id, kind, text and place in
// dialog units, in template order (which is also the tab order of the controls that take the
// focus), and the routine that builds the widgets from it.

#include <map>

class QWidget;

namespace quillmoth {

class CDialogUnits;
class CLogView;

// The controls made from the template, by id (frames and labels have none).
struct TemplateControls {
    std::map<int, QWidget*> mapById;
    CLogView* pLog = nullptr;
};

// Makes the template's controls as children of `dialog`, places them by `units` and chains the
// tab order of those with an id. Group boxes are frames only: below the controls they frame,
// taking neither the focus nor a click. No push button is a default button.
[[nodiscard]] TemplateControls CreateTemplateControls(QWidget* dialog, const CDialogUnits& units);

}  // namespace quillmoth
