#include "quillmoth/ui/dialog_template.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "quillmoth/ui/dialog_units.h"
#include "quillmoth/ui/log_view.h"
#include "quillmoth/ui/resource.h"

namespace quillmoth {

namespace {

struct ControlTemplate {
    enum Kind { CHECK_BOX, EDIT, GROUP_BOX, PUSH_BUTTON, STATIC_TEXT, KEYWORD_EDIT, LOG_EDIT };
    int id;
    Kind kind;
    const char16_t* text;
    int x, y, width, height;
    const char* name;
};

constexpr ControlTemplate kControls[] = {
    {IDC_CHECK_BAIDU, ControlTemplate::CHECK_BOX, u"百度", 40, 28, 28, 10, "IDC_CHECK_BAIDU"},
    {IDC_CHECK_BING, ControlTemplate::CHECK_BOX, u"必应", 88, 28, 28, 10, "IDC_CHECK_BING"},
    {IDC_CHECK_SOGOU, ControlTemplate::CHECK_BOX, u"搜狗", 136, 28, 28, 10, "IDC_CHECK_SOGOU"},
    {IDC_CHECK_360, ControlTemplate::CHECK_BOX, u"360", 184, 28, 28, 10, "IDC_CHECK_360"},
    {IDC_EDIT_SAVE_PATH, ControlTemplate::EDIT, u"", 22, 99, 235, 12, "IDC_EDIT_SAVE_PATH"},
    {0, ControlTemplate::GROUP_BOX, u"搜索引擎（多选）", 15, 15, 279, 31, "IDC_GROUP_ENGINES"},
    {IDC_BUTTON_BROWSE, ControlTemplate::PUSH_BUTTON, u"浏览...", 261, 95, 30, 18,
     "IDC_BUTTON_BROWSE"},
    {0, ControlTemplate::GROUP_BOX, u"保存目录", 15, 84, 279, 36, "IDC_GROUP_SAVE_PATH"},
    {IDC_BUTTON_DOWNLOAD, ControlTemplate::PUSH_BUTTON, u"下载", 237, 176, 54, 30,
     "IDC_BUTTON_DOWNLOAD"},
    {0, ControlTemplate::STATIC_TEXT, u"关键字：", 22, 61, 28, 8, "IDC_STATIC_KEYWORD"},
    {IDC_EDIT_KEYWORD, ControlTemplate::KEYWORD_EDIT, u"", 55, 60, 100, 12, "IDC_EDIT_KEYWORD"},
    {IDC_EDIT_LOG, ControlTemplate::LOG_EDIT, u"", 15, 123, 213, 102, "IDC_EDIT_LOG"},
    {0, ControlTemplate::GROUP_BOX, u"", 15, 46, 279, 33, "IDC_GROUP_KEYWORD"},
};

}  // namespace

TemplateControls CreateTemplateControls(QWidget* dialog, const CDialogUnits& units) {
    TemplateControls made;
    QWidget* previous = nullptr;
    std::vector<QWidget*> frames;
    for (const ControlTemplate& control : kControls) {
        const QString text = QString::fromUtf16(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlTemplate::CHECK_BOX:
                widget = new QCheckBox(text, dialog);
                break;
            case ControlTemplate::EDIT: {
                auto* edit = new QLineEdit(dialog);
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
                widget = new QGroupBox(text, dialog);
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
                frames.push_back(widget);
                break;
            case ControlTemplate::PUSH_BUTTON: {
                auto* button = new QPushButton(text, dialog);
                button->setAutoDefault(false);  // no button is the default one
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
        if (control.id != 0) {
            widget->setProperty("controlId", control.id);
            made.mapById[control.id] = widget;
            widget->setFocusPolicy(Qt::StrongFocus);  // a tab stop
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    for (QWidget* frame : frames) {
        frame->lower();
    }
    return made;
}

}  // namespace quillmoth
