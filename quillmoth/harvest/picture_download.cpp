/*
 * Applies the harvest's limits to the platform's general URL download and reduces its Windows
 * error code to a bool, so a caller learns that a picture failed but not why.
 */
#include "quillmoth/harvest/picture_download.h"

#include "platform/url_file_download.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/harvest_settings.h"
#include "quillmoth/harvest/picture_type.h"

namespace quillmoth {

bool DownloadPicture(const CStringW& link, const CStringW& path, const std::atomic<bool>* abandon) {
    platform::UrlFileRules rules;
    rules.maxBodyBytes = MaxPictureBytes();
    rules.acceptFirstBytes = &IsPictureStart;
    rules.abandon = abandon;
    return platform::DownloadUrlToFile(link.GetString(), path.GetString(), rules) == ERROR_SUCCESS;
}

}  // namespace quillmoth
