// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/picture_check.h"

#include <vips/vips.h>
// Needs vips.h before it.
#include <vips/vector.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "quillmoth/harvest/picture_quality/grey_thumbnail.h"
#include "quillmoth/harvest/picture_quality/jpeg_grey.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"
#include "quillmoth/harvest/pictures/picture_type.h"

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
        // liborc's run-time compiler, which libvips's vector code calls for each resize,
        // crashed now and then with the readers decoding side by side; at the sizes hashed the
        // vector code gains nothing.
        vips_vector_set_enabled(FALSE);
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

struct FileCloser {
    void operator()(std::FILE* file) const { (void)std::fclose(file); }
};

// One step of a pipeline: `make` writes the next image into its argument.
template <typename Make>
ImageOwner Step(const ImageOwner& from, Make make) {
    VipsImage* next = nullptr;
    if (from == nullptr || make(from.get(), &next) != 0) {
        return nullptr;
    }
    return ImageOwner(next);
}

// The name of the loader libvips chose for the picture whose header it read as `header`.
std::string_view LoaderOf(VipsImage* header) {
    const char* loader = nullptr;
    if (vips_image_get_typeof(header, VIPS_META_LOADER) == 0 ||
        vips_image_get_string(header, VIPS_META_LOADER, &loader) != 0 || loader == nullptr) {
        return {};
    }
    return loader;
}

// Whether the loader libvips chose for the picture whose header it read as `header` decodes
// it at a scale asked for (a WebP or an SVG).
bool ScalesOnLoad(VipsImage* header) {
    const std::string_view loader = LoaderOf(header);
    return loader == "webpload" || loader == "svgload";
}

// The picture at `file` opened to be decoded as it is read, and, where its loader `scales`, at
// 1/`shrink` of its size; every other type at its own size. Decoder warnings count as damage.
ImageOwner OpenSmall(const std::filesystem::path& file, bool scales, int shrink) {
    if (scales) {
        return ImageOwner(vips_image_new_from_file(file.c_str(), "scale", 1.0 / shrink, "access",
                                                   VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                   VIPS_FAIL_ON_WARNING, nullptr));
    }
    return ImageOwner(vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                               "fail_on", VIPS_FAIL_ON_WARNING, nullptr));
}

// `image` as sRGB (or grey) values in floating point, its alpha flattened onto black.
ImageOwner AsFloatRgb(ImageOwner image) {
    if (image != nullptr && vips_image_hasalpha(image.get())) {
        image = Step(image,
                     [](VipsImage* in, VipsImage** out) { return vips_flatten(in, out, nullptr); });
    }
    if (image == nullptr) {
        return image;
    }
    const VipsInterpretation kind = vips_image_guess_interpretation(image.get());
    if (kind != VIPS_INTERPRETATION_B_W && kind != VIPS_INTERPRETATION_sRGB) {
        image = Step(image, [](VipsImage* in, VipsImage** out) {
            return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
        });
    }
    return Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_cast(in, out, VIPS_FORMAT_FLOAT, nullptr);
    });
}

// The grey thumbnail of a picture of any type but JPEG (grey_thumbnail.h), of the picture at
// `file` whose header libvips read as `header`; none when it does not decode, with libvips's
// reason in *reason. libvips block-shrinks it as it decodes, so that what is held in memory is
// small, and turns it as its orientation tag says.
std::optional<GreyThumbnail> VipsThumbnailOf(const std::filesystem::path& file, VipsImage* header,
                                             std::string* reason) {
    constexpr int kMostShrink = 1 << 12;
    const int shrink = DecoderShrink(
        std::min(vips_image_get_width(header), vips_image_get_height(header)), kMostShrink);
    const bool scales = ScalesOnLoad(header);
    ImageOwner image = AsFloatRgb(OpenSmall(file, scales, shrink));
    if (image != nullptr && !scales && shrink > 1) {
        image = Step(image, [shrink](VipsImage* in, VipsImage** out) {
            return vips_shrink(in, out, shrink, shrink, nullptr);
        });
    }
    // The whole picture is decoded here, into what is left of it.
    image = Step(image, [](VipsImage* in, VipsImage** out) {
        *out = vips_image_copy_memory(in);
        return *out == nullptr ? -1 : 0;
    });
    if (image == nullptr) {
        *reason = VipsReason();
        return std::nullopt;
    }
    const int width = vips_image_get_width(image.get());
    const int height = vips_image_get_height(image.get());
    const int bands = vips_image_get_bands(image.get());
    CSquareThumbnail square(width, height);
    const auto* values = static_cast<const float*>(vips_image_get_data(image.get()));
    std::vector<float> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* pixel = values + (static_cast<std::ptrdiff_t>(y) * width + x) * bands;
            row[static_cast<std::size_t>(x)] = bands >= 3 ? GreyOf(pixel[0], pixel[1], pixel[2])
                                                          : GreyOf(pixel[0], pixel[0], pixel[0]);
        }
        square.AddRow(row.data());
    }
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) != 0) {
        orientation = 1;
    }
    return square.Finish(orientation);
}

}  // namespace

PictureCheck CheckPicture(const std::filesystem::path& file) {
    PictureCheck check;
    std::optional<GreyThumbnail> thumbnail;
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
    std::string head(3, '\0');
    head.resize(in != nullptr ? std::fread(head.data(), 1, head.size(), in.get()) : 0);
    if (PictureTypeOf(head) == PICTURE_JPEG) {
        std::rewind(in.get());
        const std::optional<JpegGrey> jpeg = DecodeJpegGrey(in.get(), &check.reason);
        if (!jpeg) {
            return check;
        }
        check.width = jpeg->width;
        check.height = jpeg->height;
        thumbnail = jpeg->thumbnail;
    } else {
        StartVips();
        const ImageOwner header(vips_image_new_from_file(file.c_str(), nullptr));
        if (header == nullptr) {
            check.reason = VipsReason();
            return check;
        }
        check.width = static_cast<std::uint32_t>(vips_image_get_width(header.get()));
        check.height = static_cast<std::uint32_t>(vips_image_get_height(header.get()));
        thumbnail = VipsThumbnailOf(file, header.get(), &check.reason);
        if (!thumbnail) {
            return check;
        }
    }
    check.decoded = true;
    check.reason.clear();
    check.perceptualHash = PerceptualHashOfThumbnail(thumbnail->data());
    return check;
}

}  // namespace quillmoth
