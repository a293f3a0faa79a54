// SPDX-License-Identifier: MIT
#include "quillmoth/ui/collector_options.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/picture_sets/picture_set_values.h"
#include "quillmoth/ui/dialog_settings.h"
#include "quillmoth/ui/resource.h"

namespace quillmoth {

namespace {

// The forms the harvest names in its refusals, for the catalog to carry their English.
[[maybe_unused]] constexpr const char* kFormTexts[] = {
    QT_TRANSLATE_NOOP("quillmoth::CCollectorOptions", " 1 到 2147483647 的整数"),
    QT_TRANSLATE_NOOP("quillmoth::CCollectorOptions", "宽x高，例如 640x480"),
    QT_TRANSLATE_NOOP("quillmoth::CCollectorOptions", " 1 到 64 的整数"),
};

// Builds the text ReadOptions returns for a value it cannot take. `form` is an untranslated source
// text looked up here at run time, which is why the forms are also listed in kFormTexts for the
// catalog. The three parts go in through a single arg() call: a value typed as "%3" stays as
// typed, where chained calls would replace it with the form.
QString Refusal(const QString& field, const QString& value, const char* form) {
    const CStringW shown = ShowableText(CStringW(reinterpret_cast<const char16_t*>(value.utf16())));
    return QCoreApplication::translate("quillmoth::CCollectorOptions", "%1 的值无效：%2（应为%3）")
        .arg(field, QString::fromUtf16(shown.GetString(), shown.GetLength()),
             QCoreApplication::translate("quillmoth::CCollectorOptions", form));
}

// Makes a label owned by `parent`. The & in its text works as an accelerator only through the
// buddy, which receives the focus; the unit labels after the fields have no accelerator and are
// made without this helper.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Creates the five controls as children of this widget, so Qt deletes them with it, and gives each
// the "controlId" property that the dialog template's controls also carry. No text is set here:
// the fields show their placeholders until Load fills them.
CCollectorOptions::CCollectorOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IDC_COLLECTOR_OPTIONS"));
    m_editMax = new QLineEdit(this);
    m_editMax->setObjectName(QStringLiteral("IDC_EDIT_MAX"));
    m_editMax->setProperty("controlId", IDC_EDIT_MAX);
    m_editMax->setPlaceholderText(
        QCoreApplication::translate("quillmoth::CCollectorOptions", "不限"));
    // Limits the width on screen, not the text: a longer number such as 2147483647 can still be
    // typed and scrolls inside the field.
    m_editMax->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    m_editMinSize = new QLineEdit(this);
    m_editMinSize->setObjectName(QStringLiteral("IDC_EDIT_MIN_SIZE"));
    m_editMinSize->setProperty("controlId", IDC_EDIT_MIN_SIZE);
    m_editMinSize->setPlaceholderText(
        QCoreApplication::translate("quillmoth::CCollectorOptions", "宽x高"));
    m_editMinSize->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000x00000")));
    m_editParallel = new QLineEdit(this);
    m_editParallel->setObjectName(QStringLiteral("IDC_EDIT_PARALLEL"));
    m_editParallel->setProperty("controlId", IDC_EDIT_PARALLEL);
    // ReadOptions falls back to the same ParallelSetting() for an empty field, so the hint shows
    // the number a run would use.
    m_editParallel->setPlaceholderText(QString::number(ParallelSetting()));
    m_editParallel->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    m_chkDedup = new QCheckBox(
        QCoreApplication::translate("quillmoth::CCollectorOptions", "去除重复(&U)"), this);
    m_chkDedup->setObjectName(QStringLiteral("IDC_CHECK_DEDUP"));
    m_chkDedup->setProperty("controlId", IDC_CHECK_DEDUP);
    m_chkManifest = new QCheckBox(
        QCoreApplication::translate("quillmoth::CCollectorOptions", "记录清单(&R)"), this);
    m_chkManifest->setObjectName(QStringLiteral("IDC_CHECK_MANIFEST"));
    m_chkManifest->setProperty("controlId", IDC_CHECK_MANIFEST);

    // Three rows: the picture set's values, the pictures at once, then the choices.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    grid->addWidget(
        Label(QCoreApplication::translate("quillmoth::CCollectorOptions", "每个引擎最多(&M)"),
              m_editMax, this),
        0, 0);
    grid->addWidget(m_editMax, 0, 1);
    grid->addWidget(
        new QLabel(QCoreApplication::translate("quillmoth::CCollectorOptions", "张"), this), 0, 2);
    // Column 3 holds no widget. Its minimum width of three digits keeps the maximum and the least
    // size apart in the first row.
    grid->setColumnMinimumWidth(3, fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3);
    grid->addWidget(
        Label(QCoreApplication::translate("quillmoth::CCollectorOptions", "最小尺寸(&Z)"),
              m_editMinSize, this),
        0, 4);
    grid->addWidget(m_editMinSize, 0, 5);
    grid->addWidget(
        Label(QCoreApplication::translate("quillmoth::CCollectorOptions", "同时下载(&P)"),
              m_editParallel, this),
        1, 0);
    grid->addWidget(m_editParallel, 1, 1);
    grid->addWidget(
        new QLabel(QCoreApplication::translate("quillmoth::CCollectorOptions", "张"), this), 1, 2);
    // Dedup spans columns 0 to 2, below a label, field and unit; the manifest spans columns 4 and
    // 5, below the least size.
    grid->addWidget(m_chkDedup, 2, 0, 1, 3);
    grid->addWidget(m_chkManifest, 2, 4, 1, 2);
    // Column 6 is empty and the only one with a stretch, so it takes the spare width and the
    // controls stay together at the left.
    grid->setColumnStretch(6, 1);
    // The chain runs maximum, least size, pictures at once, dedup, manifest. FirstControl and
    // LastControl return its two ends, so a control added at either end must be changed there too.
    QWidget::setTabOrder(m_editMax, m_editMinSize);
    QWidget::setTabOrder(m_editMinSize, m_editParallel);
    QWidget::setTabOrder(m_editParallel, m_chkDedup);
    QWidget::setTabOrder(m_chkDedup, m_chkManifest);
}

// Works on a copy of `*rules` and a local count, and writes both out only after the last field has
// passed. With 50 as the maximum and a least size that is refused, the 50 is not stored either.
// The fields are checked in the order shown and the first bad one is reported. Starting from the
// caller's rules keeps whatever they hold that this section does not set.
QString CCollectorOptions::ReadOptions(PictureSetRules* rules, int* parallel) const {
    PictureSetRules read = *rules;
    const QString max = m_editMax->text().trimmed();
    // Trimming comes first, so a field of blanks counts as empty. The reset drops a maximum the
    // caller's rules may already hold.
    if (max.isEmpty()) {
        read.maxSaved.reset();
    } else if (const auto value = ReadMaxSaved(max.toStdString())) {
        read.maxSaved = *value;
    } else {
        return Refusal(QCoreApplication::translate("quillmoth::CCollectorOptions", "每个引擎最多"),
                       max, kMaxSavedForm);
    }
    const QString size = m_editMinSize->text().trimmed();
    if (size.isEmpty()) {
        // Both are set, since the copied rules may carry a least size from before.
        read.minWidth = 0;
        read.minHeight = 0;
    } else if (const auto value = ReadMinimumSize(size.toStdString())) {
        read.minWidth = value->width;
        read.minHeight = value->height;
    } else {
        return Refusal(QCoreApplication::translate("quillmoth::CCollectorOptions", "最小尺寸"),
                       size, kMinimumSizeForm);
    }
    int atOnce = ParallelSetting();
    const QString flight = m_editParallel->text().trimmed();
    if (!flight.isEmpty()) {
        const auto value = ReadParallel(flight.toStdString());
        if (!value) {
            return Refusal(QCoreApplication::translate("quillmoth::CCollectorOptions", "同时下载"),
                           flight, kParallelForm);
        }
        atOnce = *value;
    }
    // A check box has no value to refuse, so nothing from here on can fail.
    read.dedup = m_chkDedup->isChecked();
    read.manifest = m_chkManifest->isChecked();
    *rules = read;
    *parallel = atOnce;
    return QString();
}

// Puts the remembered texts back without checking them: a value that would be refused is shown
// again, and ReadOptions reports it when it is read.
void CCollectorOptions::Load(const DialogSettings& settings) {
    m_editMax->setText(settings.strMax);
    m_editMinSize->setText(settings.strMinSize);
    // The number goes in as text, not as a placeholder, so Store hands it back like a typed one.
    m_editParallel->setText(settings.strParallel.isEmpty() ? QString::number(ParallelSetting())
                                                           : settings.strParallel);
    m_chkDedup->setChecked(settings.bDedup);
    m_chkManifest->setChecked(settings.bManifest);
}

// The counterpart of Load, untrimmed and unchecked. The save folder and the fold state in
// `settings` are left as they are, because this section does not hold them.
void CCollectorOptions::Store(DialogSettings* settings) const {
    settings->strMax = m_editMax->text();
    settings->strMinSize = m_editMinSize->text();
    settings->strParallel = m_editParallel->text();
    settings->bDedup = m_chkDedup->isChecked();
    settings->bManifest = m_chkManifest->isChecked();
}

// The head of the tab chain built in the constructor, for linking the control that comes before
// the section.
QWidget* CCollectorOptions::FirstControl() const {
    return m_editMax;
}

// The tail of the same chain, for linking the control that comes after the section.
QWidget* CCollectorOptions::LastControl() const {
    return m_chkManifest;
}

}  // namespace quillmoth
