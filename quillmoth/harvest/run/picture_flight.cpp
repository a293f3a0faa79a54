// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/picture_flight.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_sets/picture_set.h"
#include "quillmoth/harvest/waits/retry_policy.h"

namespace quillmoth {

// Downloads that ended and pictures read, handed from the pool's and the readers' threads to
// the worker. Shared with their callbacks, so that a callback never outlives what it hands to.
struct CPictureFlight::Inbox {
    // Guards `ended`, which the worker empties while other threads fill it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Arrival> ended;

    void Put(Arrival arrival) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended.push_back(std::move(arrival));
        }
        // Notified after the lock is released, so the woken worker does not block on it at once.
        arrived.notify_one();
    }

    [[nodiscard]] bool Any() {
        std::lock_guard<std::mutex> lock(mutex);
        return !ended.empty();
    }
};

CPictureFlight::CPictureFlight(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, int parallel)
    : m_pRun(run),
      m_nEngine(engine),
      m_nParallel(std::clamp(parallel, 1, kMostParallel)),
      m_pInbox(std::make_shared<Inbox>()) {}

CPictureFlight::~CPictureFlight() {
    try {
        // Settle can throw, and an exception leaving a destructor would end the program.
        Settle();
    } catch (const std::exception&) {
        // Out of memory while deciding: the pool still hands the rest to the inbox, which the
        // callbacks keep alive.
    }
}

bool CPictureFlight::Running() const {
    return m_pRun->CrawlGoesOn(m_nEngine);
}

bool CPictureFlight::Stopped() const {
    // Wider than Running: it also holds once the run abandons its transfers, when a retry would be
    // pointless.
    return !Running() || m_pRun->m_bAbandonTransfers.load();
}

bool CPictureFlight::HasRoom() const {
    const auto flying = static_cast<std::int64_t>(m_mapFlying.size());
    if (flying >= m_nParallel) {
        return false;
    }
    const std::optional<std::int32_t>& maxSaved = m_pRun->PictureSet().Rules().maxSaved;
    // With nothing in flight there is room even at the limit: Harvest would otherwise call Step,
    // which would wait for an arrival that no picture can bring.
    if (!maxSaved || flying == 0) {
        return true;
    }
    const std::int64_t saved =
        m_pRun->PictureSet().SavedBeforeBy(m_nEngine) + m_pRun->m_clsTally[m_nEngine].saved.load();
    // Pictures in flight count as if they will be saved. With a limit of 10 and 7 saved, 2 in
    // flight leave room (9 < 10) and 3 do not; if one of the 3 then fails, there is room again.
    return saved + flying < *maxSaved;
}

bool CPictureFlight::Harvest(std::int32_t pageNumber, const PageLink& picture,
                             const CStringW& engineFolder) {
    // A stop ends this wait too, possibly with no room made.
    while (Running() && !HasRoom()) {
        Step();
    }
    TakenPicture taken = TakeUpPicture(m_pRun, m_nEngine, pageNumber, picture, engineFolder);
    switch (taken.step) {
        case TakenPicture::Step::kPassedOver:
            return true;
        case TakenPicture::Step::kEndPage:
            return false;
        case TakenPicture::Step::kDuplicate:
            return DecidePicture(m_pRun, m_nEngine, taken, nullptr);
        case TakenPicture::Step::kList:
            return ListPicture(m_pRun, m_nEngine, taken);
        case TakenPicture::Step::kDownload:
            break;
    }
    // Has to come before `taken` is moved into the map.
    m_pRun->m_clsActivity[m_nEngine].BeginPicture(taken.number, taken.link);
    const std::uint64_t id = m_nNextId++;
    m_mapFlying[id].taken = std::move(taken);
    Launch(id);
    return Running();
}

void CPictureFlight::EndPage() {
    // With more than one, pictures stay in flight across pages and are dealt with by later calls
    // of Harvest or by Settle.
    if (m_nParallel == 1) {
        Settle();
    }
}

void CPictureFlight::Settle() {
    // A step may only put a picture to wait for a retry or a reading, so the map is tested again
    // rather than the steps counted.
    while (!m_mapFlying.empty()) {
        Step();
    }
}

void CPictureFlight::Launch(std::uint64_t id) {
    Flying& flying = m_mapFlying.at(id);
    // An empty `retryAt` marks the picture as busy; left set, Step would launch it a second time.
    flying.retryAt.reset();
    ++flying.attempts;
    // One at a time is the classic run: a connection per picture.
    const PictureConnection connection =
        m_nParallel == 1 ? PictureConnection::kFresh : PictureConnection::kKept;
    // The callback carries the id and the inbox, not `this` or the map entry, so the map stays
    // with the worker and needs no lock.
    StartPictureDownload(m_pRun->DownloadPool(m_nEngine), flying.taken.link, flying.taken.path,
                         &m_pRun->m_bAbandonTransfers, connection,
                         [inbox = m_pInbox, id](const PictureDownload& download) {
                             inbox->Put(Arrival{id, download, std::nullopt});
                         });
}

// Empty when no picture waits for a retry, which tells Step that only an arrival can come next.
std::optional<IRunClock::TimePoint> CPictureFlight::NextRetry() const {
    std::optional<IRunClock::TimePoint> next;
    for (const auto& [id, flying] : m_mapFlying) {
        if (flying.retryAt && (!next || *flying.retryAt < *next)) {
            next = flying.retryAt;
        }
    }
    return next;
}

void CPictureFlight::Step() {
    {
        std::unique_lock<std::mutex> lock(m_pInbox->mutex);
        if (!m_pInbox->ended.empty()) {
            Arrival arrival = std::move(m_pInbox->ended.front());
            m_pInbox->ended.pop_front();
            // Released before the arrival is handled, because deciding can take long and Put would
            // hold up the other threads meanwhile.
            lock.unlock();
            Arrived(std::move(arrival));
            return;
        }
        if (!NextRetry()) {
            // Every picture in flight is downloading or being read: the pool and the readers
            // hand each over in the end (the run abandons downloads after a stop's grace).
            m_pInbox->arrived.wait(lock, [this] { return !m_pInbox->ended.empty(); });
            // The arrival stays in the inbox for the next call, so callers have to loop on Step.
            return;
        }
    }
    CPictureSet& set = m_pRun->PictureSet();
    IRunClock& clock = set.Clock();
    // Decide erases from the map being walked, so each branch that acts on a picture returns at
    // once.
    for (auto& [id, flying] : m_mapFlying) {
        if (!flying.retryAt) {
            continue;
        }
        if (Stopped()) {
            Decide(id);  // a stop ends the wait: the last failure stands
            return;
        }
        if (clock.Now() >= *flying.retryAt) {
            // The host's turn is taken only once the back-off is over; if the wait is refused, the
            // last failure is decided.
            if (!set.WaitForHost(flying.taken.linkText, [this] { return Stopped(); })) {
                Decide(id);
                return;
            }
            Launch(id);
            return;
        }
    }
    // Until the next retry is due, a download ends, or the run stops.
    (void)clock.WaitUntil(*NextRetry(), [this] { return Stopped() || m_pInbox->Any(); });
}

void CPictureFlight::Arrived(Arrival arrival) {
    if (arrival.reading) {
        Read(arrival.id, std::move(*arrival.reading));
    } else if (arrival.download) {
        Ended(arrival.id, *arrival.download);
    }
}

void CPictureFlight::Read(std::uint64_t id, PictureReading reading) {
    // Stored inside `taken`, since that is what Decide passes on to DecidePicture.
    m_mapFlying.at(id).taken.reading = std::move(reading);
    Decide(id);
}

void CPictureFlight::Ended(std::uint64_t id, const PictureDownload& download) {
    Flying& flying = m_mapFlying.at(id);
    flying.last = download;
    // Replaces the download's own count with the launches of this picture, retries included.
    flying.last.attempts = flying.attempts;
    CPictureSet& set = m_pRun->PictureSet();
    const int retries = set.Rules().retries;
    // The picture stays in the map with no retry time, so it still takes up room until its reading
    // arrives.
    if (download.Saved() && m_nParallel > 1 && ReadBeside(m_pRun, flying.taken, download)) {
        set.Readers().Read(Utf8Of(flying.taken.path), [inbox = m_pInbox, id](PictureReading read) {
            inbox->Put(Arrival{id, std::nullopt, std::move(read)});
        });
        return;
    }
    // `attempts` already includes the download that just ended: with 2 retries, failures 1 and 2
    // may wait and failure 3 is decided, three downloads in all.
    if (download.Saved() || flying.attempts > retries ||
        !IsRetryableFailure(download.status, download.report.httpStatus) || Stopped()) {
        Decide(id);
        return;
    }
    const std::optional<std::string_view> retryAfter =
        download.report.retryAfter ? std::optional<std::string_view>(*download.report.retryAfter)
                                   : std::nullopt;
    // The percentage can only shorten the wait: 8 seconds at 25 become 2, a setting of 0 counts as
    // 1 and one above 100 as 100.
    const auto delay = RetryDelay(flying.attempts, retryAfter, set.Clock().CalendarNow()) *
                       std::clamp(set.RetryWaitsPercent(), 1, 100) / 100;
    flying.retryAt = set.Clock().Now() + delay;
}

void CPictureFlight::Decide(std::uint64_t id) {
    // The id has to be in the map, as the result is not checked. The entry is erased before
    // DecidePicture runs, so if that throws, a later Settle does not wait for a picture with
    // nothing left to arrive.
    const auto found = m_mapFlying.find(id);
    Flying flying = std::move(found->second);
    m_mapFlying.erase(found);
    (void)DecidePicture(m_pRun, m_nEngine, flying.taken, &flying.last);
}

}  // namespace quillmoth
