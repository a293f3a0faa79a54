// SPDX-License-Identifier: MIT
#include "quillmoth/ui/run_texts.h"

#include <QStringList>

#include "quillmoth/harvest/engines/engine_profiles.h"

namespace quillmoth {

namespace {

// Turns the state of a run into the dialog's wording, without keeping anything between calls. The
// progress rows take their state text from the activity while an engine runs and from its end
// afterwards. The closing line weighs the ends of all engines that ran: it reports failure only if
// each of them failed without saving a picture. Both walk kAllEngines, so rows and reasons follow
// the same engine order.
QString ActivityText(EngineActivity activity) {
    switch (activity) {
        case EngineActivity::kSearching:
            return QStringLiteral("正在搜索");
        case EngineActivity::kDownloading:
            return QStringLiteral("正在下载");
        case EngineActivity::kWaitingAfterRefusal:
            return QStringLiteral("等待（被拒绝后）");
    }
    return QString();
}

// An end that means the engine could do nothing for the run.
bool IsFailure(CrawlEnd end) {
    // The other ends, such as kDry or kNumbers, count as a normal finish even when nothing was
    // saved.
    return end == CrawlEnd::kRefused || end == CrawlEnd::kUnreachable || end == CrawlEnd::kFolder;
}

}  // namespace

QString CrawlEndText(CrawlEnd end) {
    switch (end) {
        case CrawlEnd::kMax:
            return QStringLiteral("已达到最多张数");
        case CrawlEnd::kDry:
            return QStringLiteral("没有更多图片");
        case CrawlEnd::kRefused:
            return QStringLiteral("被搜索引擎拒绝");
        case CrawlEnd::kUnreachable:
            return QStringLiteral("无法连接搜索引擎");
        case CrawlEnd::kFolder:
            return QStringLiteral("保存目录无法写入");
        case CrawlEnd::kStopped:
            return QStringLiteral("已停止");
        case CrawlEnd::kNumbers:
            return QStringLiteral("图片编号已用完");
    }
    return QString();
}

EngineProgressRows ProgressRowsOf(const RunState& state, std::optional<std::int32_t> maxSaved) {
    EngineProgressRows rows;
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineRunState& from = state.engines[engine];
        EngineProgressRow& row = rows[engine];
        row.bShown = from.ran;
        // While the engine runs, its `end` is not read, whatever it holds.
        row.strState = from.running ? ActivityText(from.activity)
                                    : QStringLiteral("已结束：") + CrawlEndText(from.end);
        row.nPages = from.pagesFetched;
        row.nSaved = from.saved;
        row.nFailed = from.failed;
        row.nMax = maxSaved;
        // A slow picture still recorded for an engine that has ended is not shown; the row's slow
        // fields then keep their defaults.
        if (from.running && from.slowPicture) {
            row.strSlowLink = QString::fromUtf16(from.slowPicture->link.GetString(),
                                                 from.slowPicture->link.GetLength());
            // The cast drops the fraction: 7400 ms shows as 7 seconds.
            row.nSlowSeconds =
                std::chrono::duration_cast<std::chrono::seconds>(from.slowPicture->elapsed).count();
        }
    }
    return rows;
}

QString RunEndLine(const RunState& state, const QString& runFolder, bool folderKept) {
    const QString where = folderKept ? QStringLiteral("图片保存在：%1").arg(runFolder)
                                     : QStringLiteral("没有保存图片。");
    // A stop comes before any judgement of the engines, so a stopped run is not called failed even
    // if its engines were refused.
    if (state.end == RunEnd::kStopped) {
        return QStringLiteral("下载已停止。") + where;
    }
    QStringList failures;
    bool anyRan = false;
    // Starts true and is cleared by the first engine that did not fail. `anyRan` covers the run in
    // which no engine ran, which would otherwise read as a failure with no reasons.
    bool allFailed = true;
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineRunState& from = state.engines[engine];
        if (!from.ran) {
            continue;
        }
        anyRan = true;
        // An engine refused after saving some pictures still did something for the run, so it
        // counts as not failed and its reason is left out of the line.
        if (IsFailure(from.end) && from.saved == 0) {
            failures << QString::fromUtf16(GetEngineProfile(engine).name) + CrawlEndText(from.end);
        } else {
            allFailed = false;
        }
    }
    if (anyRan && allFailed) {
        // `where` is joined on after arg() has done its work, so a "%1" in the folder's path stays
        // as it is.
        return QStringLiteral("下载失败：%1。").arg(failures.join(QStringLiteral("，"))) + where;
    }
    return QStringLiteral("下载完成。") + where;
}

}  // namespace quillmoth
