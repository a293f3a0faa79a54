// SPDX-License-Identifier: MIT
#pragma once
// The engines' progress while a run goes on: one row per engine the run crawls, with what its
// crawl is doing, the pages it has read and the pictures it has saved and failed; with a
// maximum, a bar of the saved pictures against it. A picture that has been downloading for a
// while is shown at the end of its engine's row with how long it has taken and its link. The
// panel's height depends only on which engines are shown.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

#include "quillmoth/harvest/engines/search_engine.h"

class QGridLayout;
class QLabel;
class QProgressBar;

namespace quillmoth {

struct EngineProgressRow {
    bool bShown = false;  // the run crawls the engine
    QString strState;     // 正在搜索, 正在下载, 等待（被拒绝后）, 已结束：<why>
    std::int64_t nPages = 0;
    std::int64_t nSaved = 0;
    std::int64_t nFailed = 0;
    std::optional<std::int32_t> nMax;  // the most it saves
    QString strSlowLink;               // empty: no picture is slow
    std::int64_t nSlowSeconds = 0;
};

using EngineProgressRows = std::array<EngineProgressRow, SEARCH_ENGINE_COUNT>;

class CEngineProgressPanel : public QWidget {
    Q_OBJECT

  public:
    explicit CEngineProgressPanel(QWidget* parent = nullptr);

    void ShowRows(const EngineProgressRows& rows);

    // What a row shows, as one text (for tests and the accessible description).
    [[nodiscard]] QString RowText(ENUM_SEARCH_ENGINE engine) const;

  private:
    struct Row {
        QLabel* pName = nullptr;
        QLabel* pState = nullptr;
        QLabel* pCounts = nullptr;
        QProgressBar* pBar = nullptr;
        QLabel* pSlow = nullptr;
    };
    std::array<Row, SEARCH_ENGINE_COUNT> m_rows;
};

}  // namespace quillmoth
