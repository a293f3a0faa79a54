// SPDX-License-Identifier: MIT
#pragma once
// Test support: real pictures made at test time by ImageMagick (its built-in pictures and
// fractal plasma of fixed seeds, all photographs or drawings of their own), and copies of them
// as a harvest meets them on several engines: resized, re-encoded, slightly cropped.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Whether ImageMagick's convert is there (a test that needs it fails without it).
bool CanMakePictures();

// The source pictures, as PNG files in `folder`: a list of distinct pictures, each at least 200
// pixels each way. Empty when convert failed.
std::vector<std::filesystem::path> MakeDistinctPictures(const std::filesystem::path& folder);

struct PictureVariant {
    const char* name;
    std::vector<std::string> operations;  // convert's operations between input and output
    const char* extension;                // of the output, which sets its format
};

// The copies a near-duplicate check must see through at its default distance: half and one and
// a half times the size, JPEG at quality 60, WebP at 60 % and quality 75, 1 % cut off each
// edge, a CMYK JPEG.
const std::vector<PictureVariant>& NearCopyVariants();
// 2 % cut off each edge: further than the default distance reaches for some pictures.
const PictureVariant& CroppedMoreVariant();

// `source` made into `variant`, written beside it as <stem>-<variant name>.<extension>;
// empty when convert failed.
std::filesystem::path MakeVariant(const std::filesystem::path& source,
                                  const PictureVariant& variant);

// A picture made by convert's `arguments` into `output` (format from its extension); false
// when convert failed.
bool MakePicture(const std::vector<std::string>& arguments, const std::filesystem::path& output);

}  // namespace testing_support
