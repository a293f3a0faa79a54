// SPDX-License-Identifier: MIT
#include "quillmoth/ui/engine_progress_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "quillmoth/harvest/engines/engine_profiles.h"

namespace quillmoth {

namespace {

// Creates a grid row of widgets for each engine up front and afterwards only fills, shows or hides
// them. The constructor ends by passing default rows to ShowRows, which hides them until real
// figures come. ShowRows takes a complete snapshot of the engines, not changes to the last one.
// RowText reads back from the widgets, so it reports what they hold rather than the data passed
// in.
QString EngineName(ENUM_SEARCH_ENGINE engine) {
    return QString::fromUtf16(GetEngineProfile(engine).name);
}

}  // namespace

CEngineProgressPanel::CEngineProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IDC_ENGINE_PROGRESS"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->setHorizontalSpacing(8);
    // The slow link's column takes the spare width; the others keep to their contents.
    grid->setColumnStretch(4, 1);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        // The engine's value is both the index here and the grid line below, so it must stay under
        // SEARCH_ENGINE_COUNT.
        Row& row = m_rows[engine];
        row.pName = new QLabel(EngineName(engine), this);
        row.pState = new QLabel(this);
        row.pCounts = new QLabel(this);
        row.pBar = new QProgressBar(this);
        row.pBar->setTextVisible(true);
        // The bar comes and goes with nMax, so it must not make a row taller than its text.
        row.pBar->setMaximumHeight(row.pName->sizeHint().height());
        row.pSlow = new QLabel(this);
        row.pSlow->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored keeps a long link from widening the panel; the label cuts it off instead, and
        // the tooltip holds it whole.
        row.pSlow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const int line = static_cast<int>(engine);
        grid->addWidget(row.pName, line, 0);
        grid->addWidget(row.pState, line, 1);
        grid->addWidget(row.pCounts, line, 2);
        grid->addWidget(row.pBar, line, 3);
        grid->addWidget(row.pSlow, line, 4);
    }
    ShowRows({});
}

void CEngineProgressPanel::ShowRows(const EngineProgressRows& rows) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineProgressRow& shown = rows[engine];
        Row& row = m_rows[engine];
        for (QWidget* part : {static_cast<QWidget*>(row.pName), static_cast<QWidget*>(row.pState),
                              static_cast<QWidget*>(row.pCounts)}) {
            part->setVisible(shown.bShown);
        }
        row.pState->setText(shown.strState);
        row.pCounts->setText(QStringLiteral("已读 %1 页，已保存 %2 张，失败 %3 张")
                                 .arg(shown.nPages)
                                 .arg(shown.nSaved)
                                 .arg(shown.nFailed));
        row.pBar->setVisible(shown.bShown && shown.nMax.has_value());
        if (shown.nMax) {
            // The range goes first, because setValue ignores a value outside the current one.
            row.pBar->setRange(0, *shown.nMax);
            // Clamped in 64 bits before the cast: 120 saved with a maximum of 100 shows a full
            // bar, 100 / 100.
            row.pBar->setValue(static_cast<int>(std::min<std::int64_t>(shown.nSaved, *shown.nMax)));
            row.pBar->setFormat(QStringLiteral("%v / %m"));
        }
        // Always there for a shown engine, so that the panel keeps its height.
        row.pSlow->setVisible(shown.bShown);
        row.pSlow->setText(
            shown.strSlowLink.isEmpty()
                ? QString()
                : QStringLiteral("%1 秒：%2").arg(shown.nSlowSeconds).arg(shown.strSlowLink));
        row.pSlow->setToolTip(shown.strSlowLink);
    }
}

QString CEngineProgressPanel::RowText(ENUM_SEARCH_ENGINE engine) const {
    const Row& row = m_rows[engine];
    // isHidden looks at the label's own state; isVisible would also be false whenever the panel or
    // its window is not shown.
    if (row.pName->isHidden()) {
        return QString();
    }
    QString text = row.pName->text() + QLatin1Char(' ') + row.pState->text() + QLatin1Char(' ') +
                   row.pCounts->text();
    if (!row.pBar->isHidden()) {
        text += QStringLiteral(" [%1/%2]").arg(row.pBar->value()).arg(row.pBar->maximum());
    }
    if (!row.pSlow->text().isEmpty()) {
        text += QLatin1Char(' ') + row.pSlow->text();
    }
    return text;
}

}  // namespace quillmoth
