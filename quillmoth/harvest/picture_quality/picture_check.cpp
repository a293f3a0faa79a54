// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/picture_check.h"

#include <vips/vips.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace quillmoth {
namespace {

void StartVips() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("quillmoth") != 0) {
            return;  // every decode then fails with libvips's reason
        }
        // The harvest's own threads decode side by side; a pool per picture would only add
        // threads. Nothing is decoded twice, so a cache would only hold files open.
        vips_concurrency_set(1);
        // A damaged picture is reported through its check; libvips's own warnings would only
        // reach the console's standard error between the log lines.
        g_log_set_handler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        vips_cache_set_max(0);
        vips_cache_set_max_files(0);
    });
}

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImageOwner = std::unique_ptr<VipsImage, ImageUnref>;

// libvips's last message, one line, cleared after: copied and cleared under libvips's lock, as
// other threads' decodes write the same buffer.
std::string VipsReason() {
    char* copy = vips_error_buffer_copy();
    std::string text = copy != nullptr ? copy : "";
    g_free(copy);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::size_t lastLine = text.rfind('\n');
    if (lastLine != std::string::npos) {
        text.erase(0, lastLine + 1);
    }
    return text.empty() ? std::string("libvips") : text;
}

// One step of a pipeline: `make` writes the next image into its argument.
template <typename Make>
ImageOwner Step(const ImageOwner& from, Make make) {
    VipsImage* next = nullptr;
    if (from == nullptr || make(from.get(), &next) != 0) {
        return nullptr;
    }
    return ImageOwner(next);
}

}  // namespace

std::optional<std::string> GreyThumbnailOf(const std::filesystem::path& file, std::string* reason) {
    StartVips();
    const auto failed = [reason] {
        if (reason != nullptr) {
            *reason = VipsReason();
        } else {
            vips_error_clear();
        }
        return std::nullopt;
    };
    VipsImage* thumbnail = nullptr;
    // Squeezed to the square whatever its shape: the hash compares a picture with itself at
    // other sizes, and the same squeeze happens to both.
    if (vips_thumbnail(file.c_str(), &thumbnail, kHashThumbnailSide, "height", kHashThumbnailSide,
                       "size", VIPS_SIZE_FORCE, "fail_on", VIPS_FAIL_ON_WARNING, nullptr) != 0) {
        return failed();
    }
    ImageOwner image(thumbnail);
    if (vips_image_hasalpha(image.get())) {
        image = Step(image,
                     [](VipsImage* in, VipsImage** out) { return vips_flatten(in, out, nullptr); });
    }
    image = Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_B_W, nullptr);
    });
    image = Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_extract_band(in, out, 0, nullptr);
    });
    image = Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_cast(in, out, VIPS_FORMAT_FLOAT, nullptr);
    });
    if (image == nullptr) {
        return failed();
    }
    // The whole picture is decoded here, as the thumbnail's pixels are asked for.
    std::size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(image.get(), &bytes);
    if (pixels == nullptr) {
        return failed();
    }
    std::string values;
    constexpr std::size_t kWanted =
        sizeof(float) * static_cast<std::size_t>(kHashThumbnailSide * kHashThumbnailSide);
    if (bytes == kWanted) {
        values.assign(static_cast<const char*>(pixels), bytes);
    }
    g_free(pixels);
    if (values.empty()) {
        if (reason != nullptr) {
            *reason = "libvips: thumbnail of unexpected size";
        }
        return std::nullopt;
    }
    return values;
}

PictureCheck CheckPicture(const std::filesystem::path& file) {
    StartVips();
    PictureCheck check;
    VipsImage* header = vips_image_new_from_file(file.c_str(), nullptr);
    if (header == nullptr) {
        check.reason = VipsReason();
        return check;
    }
    check.width = static_cast<std::uint32_t>(vips_image_get_width(header));
    check.height = static_cast<std::uint32_t>(vips_image_get_height(header));
    g_object_unref(header);
    const std::optional<std::string> grey = GreyThumbnailOf(file, &check.reason);
    if (!grey) {
        return check;
    }
    float values[kHashThumbnailSide * kHashThumbnailSide];
    std::memcpy(values, grey->data(), sizeof values);
    check.decoded = true;
    check.reason.clear();
    check.perceptualHash = PerceptualHashOfThumbnail(values);
    return check;
}

}  // namespace quillmoth
