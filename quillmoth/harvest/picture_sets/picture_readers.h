// SPDX-License-Identifier: MIT
#pragma once
// The run's readers of saved pictures: a small pool of threads, at most one per core this
// process may run on, that read pictures back (ReadSavedPicture: digest, header, decode and
// perceptual hash) beside the downloads. Decoding a picture costs about as much as downloading
// it, so an engine's worker hands the reading over and goes on taking up and deciding the
// other pictures; the picture is decided once its reading comes back.
//
// A reading holds the file's path only; the decoder streams the file (picture_check.h), so no
// picture is held whole in memory. The readings waiting are bounded by the pictures in flight.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "quillmoth/harvest/picture_sets/picture_keeping.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"

namespace quillmoth {

// How many threads CPictureReaders starts: the cores this process may run on (its CPU
// affinity, as taskset and cgroups set it), at least 1.
[[nodiscard]] std::size_t PictureReaderThreads();

class CPictureReaders {
  public:
    // Reads by `rules`, which outlive the object.
    explicit CPictureReaders(const PictureSetRules& rules,
                             std::size_t threads = PictureReaderThreads());
    // Waits for the readings under way and handed over.
    ~CPictureReaders();
    CPictureReaders(const CPictureReaders&) = delete;
    CPictureReaders& operator=(const CPictureReaders&) = delete;

    // Reads the picture saved at `file` on one of the pool's threads and hands the reading to
    // `done` there. Any thread.
    void Read(std::filesystem::path file, std::function<void(PictureReading)> done);

  private:
    struct Pool;
    const PictureSetRules& m_clsRules;
    std::unique_ptr<Pool> m_pPool;
};

}  // namespace quillmoth
