// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/jpeg_grey.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "quillmoth/harvest/picture_quality/exif_orientation.h"

namespace quillmoth {
namespace {

constexpr int kMostShrink = 8;
constexpr unsigned int kApp1 = JPEG_APP0 + 1;

// libjpeg ends an error by jumping back to the decode; a warning is damage too.
struct ErrorJump {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0) {
        JumpBack(info);
    }
}

// What a decode fills in, kept outside the frame libjpeg may jump back to.
struct Decoded {
    JpegGrey grey;
    int orientation = 1;
    std::optional<CSquareThumbnail> square;
    std::vector<float> row;
};

// The orientation an EXIF block among the saved APP1 markers gives, else 1.
int OrientationOf(const jpeg_decompress_struct& decoder) {
    for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != kApp1) {
            continue;
        }
        const int orientation = ExifOrientation(
            std::string_view(reinterpret_cast<const char*>(marker->data), marker->data_length));
        if (orientation != 1) {
            return orientation;
        }
    }
    return 1;
}

// One row as libjpeg gave it (RGB, or Adobe's inverted CMYK), made grey.
void GreyRow(const JSAMPLE* samples, int width, int components, float* grey) {
    for (int x = 0; x < width; ++x) {
        const JSAMPLE* pixel = samples + static_cast<std::ptrdiff_t>(x) * components;
        if (components == 4) {
            // Each inverted value is how much light is left.
            const float light = static_cast<float>(pixel[3]) / 255.0F;
            grey[x] = GreyOf(light * pixel[0], light * pixel[1], light * pixel[2]);
        } else {
            grey[x] = GreyOf(pixel[0], pixel[1], pixel[2]);
        }
    }
}

// The decode itself. Between the jump's setting and a jump back it keeps only what libjpeg
// owns and what `out` holds, so that a jump back leaves nothing behind.
bool Decode(std::FILE* in, Decoded* out, ErrorJump* error) {
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&error->manager);
    error->manager.error_exit = JumpBack;
    error->manager.emit_message = OnMessage;
    if (setjmp(error->back) != 0) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, in);
    jpeg_save_markers(&decoder, static_cast<int>(kApp1), 0xFFFF);
    (void)jpeg_read_header(&decoder, TRUE);
    out->grey.width = decoder.image_width;
    out->grey.height = decoder.image_height;
    out->orientation = OrientationOf(decoder);
    decoder.scale_num = 1;
    decoder.scale_denom = static_cast<unsigned int>(DecoderShrink(
        static_cast<int>(std::min(decoder.image_width, decoder.image_height)), kMostShrink));
    // As RGB, made grey as every other type is (grey_thumbnail.h); libjpeg makes no RGB of CMYK.
    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    (void)jpeg_start_decompress(&decoder);
    const int width = static_cast<int>(decoder.output_width);
    try {
        out->square.emplace(width, static_cast<int>(decoder.output_height));
        out->row.resize(static_cast<std::size_t>(width));
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    JSAMPARRAY samples =
        (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                     static_cast<JDIMENSION>(width * decoder.output_components), 1);
    while (decoder.output_scanline < decoder.output_height) {
        (void)jpeg_read_scanlines(&decoder, samples, 1);
        GreyRow(samples[0], width, decoder.output_components, out->row.data());
        out->square->AddRow(out->row.data());
    }
    (void)jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

std::optional<JpegGrey> DecodeJpegGrey(std::FILE* in, std::string* reason) {
    ErrorJump error;
    Decoded decoded;
    if (!Decode(in, &decoded, &error)) {
        *reason =
            std::string("libjpeg: ") + (error.message[0] != '\0' ? error.message : "out of memory");
        return std::nullopt;
    }
    decoded.grey.thumbnail = decoded.square->Finish(decoded.orientation);
    return decoded.grey;
}

}  // namespace quillmoth
