#include "quillmoth/harvest/picture_download.h"

#include "platform/url_file_download.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/harvest_settings.h"
#include "quillmoth/harvest/picture_type.h"

bool DownloadPicture(const CStringW& link, const CStringW& path, const std::atomic<bool>* abandon) {
    UrlFileRules rules;
    rules.maxBodyBytes = MaxPictureBytes();
    rules.acceptFirstBytes = &IsPictureStart;
    rules.abandon = abandon;
    return DownloadUrlToFile(link.GetString(), path.GetString(), rules) == ERROR_SUCCESS;
}
