// SPDX-License-Identifier: MIT
#pragma once
// The dialog's own words for a run's state: the engines' progress rows and the line that ends
// a run's log (how it ended and where its pictures are). The harvest's own lines stay as the
// harvest writes them.

#include <QString>

#include <cstdint>
#include <optional>

#include "quillmoth/harvest/run/run_front_end.h"
#include "quillmoth/ui/engine_progress_panel.h"

namespace quillmoth {

// Why an engine's crawl ended, as its row says it ("已结束：<why>").
[[nodiscard]] QString CrawlEndText(CrawlEnd end);

// The rows of `state`: one per engine the run crawls; `maxSaved` gives the bars their end.
[[nodiscard]] EngineProgressRows ProgressRowsOf(const RunState& state,
                                                std::optional<std::int32_t> maxSaved);

// The last line of a run's log in the dialog: finished, stopped, or failed with the engines'
// reasons, and the run folder, or that no picture was saved (`folderKept` false: the run left
// no folder).
[[nodiscard]] QString RunEndLine(const RunState& state, const QString& runFolder, bool folderKept);

}  // namespace quillmoth
