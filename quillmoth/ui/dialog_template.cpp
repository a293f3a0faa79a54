// SPDX-License-Identifier: MIT
#include "quillmoth/ui/dialog_template.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/resource.h"

namespace quillmoth {

// How a control follows a window that grows.
enum ENUM_ANCHOR : unsigned {
    // The flags are separate bits, so a control can combine them and LayOutTemplateControls tests
    // each on its own. ANCHOR_FIXED is the absence of them all.
    ANCHOR_FIXED = 0,
    ANCHOR_WIDER = 1u << 0,           // takes the extra width
    ANCHOR_RIGHT = 1u << 1,           // keeps its distance from the right edge
    ANCHOR_TALLER = 1u << 2,          // takes the extra height
    ANCHOR_BOTTOM = 1u << 3,          // keeps its distance from the bottom edge
    ANCHOR_BELOW_SECTIONS = 1u << 4,  // moves down by the sections' height
};

// One row of the dialog: what to create, its caption, its place in dialog units and how it follows
// the window. An id of 0 marks a control that gets no "controlId", no entry in mapById and no
// place in the tab chain. A buddy of 0 means none.
struct ControlTemplate {
    enum Kind { CHECK_BOX, EDIT, GROUP_BOX, PUSH_BUTTON, STATIC_TEXT, KEYWORD_EDIT, LOG_EDIT };
    int id;
    Kind kind;
    const char* text;  // the Chinese caption, the source of its translation
    int x, y, width, height;
    const char* name;
    unsigned anchors;
    int buddy;  // a frame's or label's control: its accelerator gives that control the focus
};

namespace {

// For the two buttons right of the log. They keep their size and move with the right and bottom
// edges, while the log itself grows, so they stay beside its lower part.
constexpr unsigned kBesideLog = ANCHOR_RIGHT | ANCHOR_BOTTOM | ANCHOR_BELOW_SECTIONS;

// The order of the rows with an id is the tab order: keyword, the four engines, save path, browse,
// options, download, open folder, log. Moving a row changes it. A buddy's id must belong to some
// row of this table, before or after, because it is looked up once all the controls exist.
constexpr ControlTemplate kControls[] = {
    {IDC_EDIT_KEYWORD, ControlTemplate::KEYWORD_EDIT, "", 68, 60, 144, 12, "IDC_EDIT_KEYWORD",
     ANCHOR_WIDER, 0},
    {IDC_CHECK_BAIDU, ControlTemplate::CHECK_BOX,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "百度(&1)"), 30, 28, 44, 10, "IDC_CHECK_BAIDU",
     ANCHOR_FIXED, 0},
    {IDC_CHECK_BING, ControlTemplate::CHECK_BOX,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "必应(&2)"), 80, 28, 44, 10, "IDC_CHECK_BING",
     ANCHOR_FIXED, 0},
    {IDC_CHECK_SOGOU, ControlTemplate::CHECK_BOX,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "搜狗(&3)"), 130, 28, 44, 10, "IDC_CHECK_SOGOU",
     ANCHOR_FIXED, 0},
    {IDC_CHECK_360, ControlTemplate::CHECK_BOX,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "360(&4)"), 180, 28, 44, 10, "IDC_CHECK_360",
     ANCHOR_FIXED, 0},
    {IDC_EDIT_SAVE_PATH, ControlTemplate::EDIT, "", 22, 99, 217, 12, "IDC_EDIT_SAVE_PATH",
     ANCHOR_WIDER, 0},
    {0, ControlTemplate::GROUP_BOX,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "搜索引擎（多选）"), 15, 15, 279, 31,
     "IDC_GROUP_ENGINES", ANCHOR_WIDER, 0},
    {IDC_BUTTON_BROWSE, ControlTemplate::PUSH_BUTTON,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "浏览(&B)..."), 243, 95, 48, 18,
     "IDC_BUTTON_BROWSE", ANCHOR_RIGHT, 0},
    {0, ControlTemplate::GROUP_BOX, QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "保存目录(&S)"),
     15, 84, 279, 36, "IDC_GROUP_SAVE_PATH", ANCHOR_WIDER, IDC_EDIT_SAVE_PATH},
    {IDC_BUTTON_OPTIONS, ControlTemplate::PUSH_BUTTON,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "收集选项(&C)"), 222, 58, 66, 16,
     "IDC_BUTTON_OPTIONS", ANCHOR_RIGHT, 0},
    {IDC_BUTTON_DOWNLOAD, ControlTemplate::PUSH_BUTTON,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "下载(&D)"), 237, 176, 54, 30,
     "IDC_BUTTON_DOWNLOAD", kBesideLog, 0},
    {IDC_BUTTON_OPEN_FOLDER, ControlTemplate::PUSH_BUTTON,
     QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "打开文件夹(&O)"), 237, 142, 54, 28,
     "IDC_BUTTON_OPEN_FOLDER", kBesideLog, 0},
    {0, ControlTemplate::STATIC_TEXT, QT_TRANSLATE_NOOP("quillmoth::CQuillmothDlg", "关键字(&K)："),
     22, 62, 44, 8, "IDC_STATIC_KEYWORD", ANCHOR_FIXED, IDC_EDIT_KEYWORD},
    {IDC_EDIT_LOG, ControlTemplate::LOG_EDIT, "", 15, 123, 213, 102, "IDC_EDIT_LOG",
     ANCHOR_WIDER | ANCHOR_TALLER | ANCHOR_BELOW_SECTIONS, 0},
    {0, ControlTemplate::GROUP_BOX, "", 15, 46, 279, 33, "IDC_GROUP_KEYWORD", ANCHOR_WIDER, 0},
};

// A group box whose accelerator gives the focus to the control it frames (the controls are its
// siblings, as in a dialog template, not its children).
class CFrameBox : public QGroupBox {
  public:
    CFrameBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}
    // The buddy is only pointed to, not owned; it must live as long as the box can receive
    // shortcuts.
    void SetBuddy(QWidget* buddy) { m_pBuddy = buddy; }

  protected:
    // The & in a group box's title reaches the box as a Shortcut event. It is taken here, before
    // QGroupBox handles it, and reported as done. Without a buddy, as for the engines' frame, the
    // base class keeps its own behaviour.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut && m_pBuddy != nullptr) {
            m_pBuddy->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return QGroupBox::event(event);
    }

  private:
    QWidget* m_pBuddy = nullptr;
};

}  // namespace

// Creates the controls in one pass over the table, then settles what needs them all: buddies and
// stacking. `dialog` becomes the parent of each and so deletes them; the returned structure only
// points to them, for lookup by id and for LayOutTemplateControls.
TemplateControls CreateTemplateControls(QWidget* dialog, const CDialogUnits& units) {
    TemplateControls made;
    QWidget* previous = nullptr;
    std::vector<QWidget*> frames;
    std::vector<std::pair<QWidget*, int>> buddies;
    for (const ControlTemplate& control : kControls) {
        const QString text = QCoreApplication::translate("quillmoth::CQuillmothDlg", control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlTemplate::CHECK_BOX:
                widget = new QCheckBox(text, dialog);
                break;
            case ControlTemplate::EDIT: {
                auto* edit = new QLineEdit(dialog);
                // The save path can be selected and copied but not typed into. The keyword field
                // has a kind of its own because it stays editable.
                edit->setReadOnly(true);
                widget = edit;
                break;
            }
            case ControlTemplate::KEYWORD_EDIT: {
                auto* edit = new QLineEdit(dialog);
                edit->setAlignment(Qt::AlignCenter);
                widget = edit;
                break;
            }
            case ControlTemplate::GROUP_BOX:
                widget = new CFrameBox(text, dialog);
                // The frame's top edge runs through the middle of its title, as a dialog
                // template's group box draws it, whatever the widget style does.
                widget->setStyleSheet(QStringLiteral(
                    "QGroupBox { border: 1px solid palette(mid); border-radius: 3px;"
                    " margin-top: 0.6em; }"
                    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                    " left: 6px; padding: 0 2px; }"));
                // A frame only: it neither takes the focus nor the clicks meant for the
                // controls it frames.
                widget->setAttribute(Qt::WA_TransparentForMouseEvents);
                // This lasts because the frames have an id of 0: a row with an id is given
                // StrongFocus further down.
                widget->setFocusPolicy(Qt::NoFocus);
                frames.push_back(widget);
                break;
            case ControlTemplate::PUSH_BUTTON: {
                auto* button = new QPushButton(text, dialog);
                button->setAutoDefault(false);  // the dialog chooses its default button
                button->setDefault(false);
                widget = button;
                break;
            }
            case ControlTemplate::STATIC_TEXT:
                widget = new QLabel(text, dialog);
                break;
            case ControlTemplate::LOG_EDIT:
                made.pLog = new CLogView(dialog);
                widget = made.pLog;
                break;
        }
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        // The address stays valid after the return, since kControls lives as long as the program.
        made.vecPlaced.emplace_back(widget, &control);
        if (control.buddy != 0) {
            // Only noted for now: the buddy's row may come later in the table and not be in
            // mapById yet.
            buddies.emplace_back(widget, control.buddy);
        }
        if (control.id != 0) {
            widget->setProperty("controlId", control.id);
            made.mapById[control.id] = widget;
            widget->setFocusPolicy(Qt::StrongFocus);  // a tab stop
            // Each stop is linked to the one before it, so the first has nothing to link to.
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    for (const auto& [widget, buddy] : buddies) {
        // Whatever is not a label is taken for a CFrameBox without a check, so only STATIC_TEXT
        // and GROUP_BOX rows may name a buddy. CFrameBox has no Q_OBJECT, which rules out
        // qobject_cast for it.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setBuddy(made.mapById.at(buddy));
        } else {
            static_cast<CFrameBox*>(widget)->SetBuddy(made.mapById.at(buddy));
        }
    }
    for (QWidget* frame : frames) {
        // Widgets created later lie above their earlier siblings, and the keyword's frame is the
        // last row. Lowering the frames puts them beneath the controls they surround.
        frame->lower();
    }
    return made;
}

// Works out each place from the template, not from the current geometry, so repeated resizing does
// not add up rounding errors. Say the sections take 60 pixels and the window is 100 wider and 40
// taller than the minimum that includes them. The log then moves down 60 and gains 100 in width
// and 40 in height; the download button moves 100 to the right and 60 + 40 = 100 down.
void LayOutTemplateControls(const TemplateControls& controls, const CDialogUnits& units, QSize size,
                            int sectionsHeight) {
    const QSize least = TemplateMinimumSize(units, sectionsHeight);
    // A window below the minimum counts as having no extra space, so the controls keep their
    // template size instead of shrinking.
    const int wider = std::max(0, size.width() - least.width());
    const int taller = std::max(0, size.height() - least.height());
    for (const auto& [widget, control] : controls.vecPlaced) {
        QRect place = units.Rect(control->x, control->y, control->width, control->height);
        // The adjustments below can come in any order: setWidth and setHeight keep the top left
        // corner, and translate keeps the size.
        if ((control->anchors & ANCHOR_BELOW_SECTIONS) != 0) {
            place.translate(0, sectionsHeight);
        }
        if ((control->anchors & ANCHOR_WIDER) != 0) {
            place.setWidth(place.width() + wider);
        }
        if ((control->anchors & ANCHOR_RIGHT) != 0) {
            place.translate(wider, 0);
        }
        if ((control->anchors & ANCHOR_TALLER) != 0) {
            place.setHeight(place.height() + taller);
        }
        if ((control->anchors & ANCHOR_BOTTOM) != 0) {
            place.translate(0, taller);
        }
        if (widget->geometry() != place) {
            widget->setGeometry(place);
        }
    }
}

// `sectionsHeight` is already in pixels, so it is added after the conversion from dialog units.
// Sections add to the height alone.
QSize TemplateMinimumSize(const CDialogUnits& units, int sectionsHeight) {
    return QSize(units.X(kTemplateWidthUnits), units.Y(kTemplateHeightUnits) + sectionsHeight);
}

}  // namespace quillmoth
