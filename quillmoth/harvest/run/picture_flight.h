// SPDX-License-Identifier: MIT
#pragma once
// The pictures of one engine's crawl in flight at once: each link of a page is taken up in the
// order of the links (so numbered in that order, picture_harvest.h) and its download started in
// the run's download pool, while the crawl goes on to the next link and the next page; each
// picture is decided (judged, counted, recorded, logged) as soon as its download has ended, so
// that with more than one in flight the lines may come out of number order.
//
// - At most `parallel` pictures are in flight; a link waits until one of them is decided.
// - --max: no link is taken up while the saved pictures and those in flight together reach it,
//   so the crawl ends with exactly --max saved when enough pictures succeed.
// - --retries: a picture that failed in a way that passes waits its back-off (retry_policy.h)
//   without holding up the others, then waits for its host's turn and is asked again; a stop
//   ends the wait and the picture counts as failed with its last failure.
// - A saved picture the rules judge is read back (decoded and hashed where they ask for it) by
//   the run's readers (picture_readers.h) while the crawl goes on, and decided once its reading
//   comes back: until then it is still in flight, so it counts as saved only once checked.
// - A stop lets the downloads in flight run on (the run abandons them after its grace: each is
//   then decided as failed, and no file is left).
// - With `parallel` 1 the run is the classic one, one picture after another: each picture is
//   decided before the next link is taken up, the page's last before the next page is asked
//   for, each has a connection of its own, and each is read back on the worker itself. More
//   than one keep their connections.
// Used by the engine's worker thread only; the pool's thread only hands ended downloads over,
// and the readers' threads the readings.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/network/picture_download.h"
#include "quillmoth/harvest/page_formats/page_links.h"
#include "quillmoth/harvest/run/harvest_run.h"
#include "quillmoth/harvest/run/picture_harvest.h"
#include "quillmoth/harvest/waits/run_clock.h"

namespace quillmoth {

class CPictureFlight {
  public:
    // `parallel` is clamped to 1 .. kMostParallel.
    CPictureFlight(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, int parallel);
    // Settles the pictures still in flight.
    ~CPictureFlight();
    CPictureFlight(const CPictureFlight&) = delete;
    CPictureFlight& operator=(const CPictureFlight&) = delete;

    // Takes `picture`, a link of page `pageNumber`, up and starts its download once there is
    // room, deciding the pictures that end meanwhile. Returns whether the page goes on (false
    // after a stop or the end of the crawl).
    [[nodiscard]] bool Harvest(std::int32_t pageNumber, const PageLink& picture,
                               const CStringW& engineFolder);

    // The end of a page's links: with one picture at a time, its last picture is decided now.
    void EndPage();

    // Waits for every picture in flight and decides each.
    void Settle();

  private:
    struct Inbox;
    struct Flying {
        TakenPicture taken;
        PictureDownload last;  // the last attempt's outcome, once one ended
        int attempts = 0;
        std::optional<IRunClock::TimePoint> retryAt;  // waiting for its next attempt
    };
    // What the inbox brings: a download ended, or a saved picture's reading.
    struct Arrival {
        std::uint64_t id = 0;
        std::optional<PictureDownload> download;
        std::optional<PictureReading> reading;
    };

    [[nodiscard]] bool Running() const;
    [[nodiscard]] bool Stopped() const;
    // Whether a link may be taken up now.
    [[nodiscard]] bool HasRoom() const;
    void Launch(std::uint64_t id);
    // Waits for the next thing to happen to the pictures in flight and deals with it: a
    // download ended (decided, or put to wait for its retry), a retry due (asked again), or
    // a stop during a retry's wait (decided as failed).
    void Step();
    void Arrived(Arrival arrival);
    void Ended(std::uint64_t id, const PictureDownload& download);
    void Read(std::uint64_t id, PictureReading reading);
    void Decide(std::uint64_t id);
    [[nodiscard]] std::optional<IRunClock::TimePoint> NextRetry() const;

    CHarvestRun* m_pRun;
    ENUM_SEARCH_ENGINE m_nEngine;
    int m_nParallel;
    std::shared_ptr<Inbox> m_pInbox;
    std::map<std::uint64_t, Flying> m_mapFlying;
    std::uint64_t m_nNextId = 0;
};

}  // namespace quillmoth
