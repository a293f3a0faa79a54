#pragma once
// The download of one picture of a harvest: DownloadUrlFile's download (the same agent, the same
// refusal of error statuses and error pages, the same publishing of a complete file only) with
// the harvest's own rules on top: only a body that begins like a picture is kept, a picture
// longer than the harvest's limit is given up, and the run can abandon it.

#include <atomic>

#include "platform/cstring.h"

namespace quillmoth {

// Downloads `link` into `path` (its folder must exist). True when the body was kept: the final
// status was 2xx, its first bytes are a picture's (picture_type.h), it was no error page, no
// longer than MaxPictureBytes() (harvest_settings.h), and read to its end. On false nothing is
// left at `path`. While `*abandon` reads true (null: never) the download fails at once.
[[nodiscard]] bool DownloadPicture(const CStringW& link, const CStringW& path,
                                   const std::atomic<bool>* abandon);

}  // namespace quillmoth
