// SPDX-License-Identifier: MIT
#include "testing/made_pictures.h"

#include "testing/tool_run.h"

namespace testing_support {

bool CanMakePictures() {
    return !ProgramOnPath("convert").empty();
}

bool MakePicture(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(output.string());
    return RunTool(command).status == 0 && std::filesystem::exists(output);
}

std::vector<std::filesystem::path> MakeDistinctPictures(const std::filesystem::path& folder) {
    // Each: convert's input and what makes it at least 200 pixels each way.
    const std::vector<std::pair<std::string, std::vector<std::string>>> sources = {
        {"logo", {"logo:"}},
        {"wizard", {"wizard:"}},
        {"rose", {"rose:", "-resize", "400x"}},
        {"granite", {"granite:", "-resize", "256x256"}},
        {"plasma-5", {"-size", "300x400", "-seed", "5", "plasma:fractal"}},
        {"plasma-3", {"-size", "320x240", "-seed", "3", "plasma:fractal"}},
        {"plasma-8", {"-size", "320x240", "-seed", "8", "plasma:fractal"}},
    };
    std::vector<std::filesystem::path> made;
    for (const auto& [name, arguments] : sources) {
        const std::filesystem::path output = folder / (name + ".png");
        if (!MakePicture(arguments, output)) {
            return {};
        }
        made.push_back(output);
    }
    return made;
}

const std::vector<PictureVariant>& NearCopyVariants() {
    static const std::vector<PictureVariant> variants = {
        {"half-size", {"-resize", "50%"}, "png"},
        {"jpeg-q60", {"-quality", "60"}, "jpg"},
        {"webp-small", {"-resize", "60%", "-quality", "75"}, "webp"},
        {"cropped", {"-gravity", "center", "-crop", "98%x98%+0+0", "+repage"}, "png"},
        {"larger", {"-resize", "150%"}, "jpg"},
        {"cmyk-jpeg", {"-colorspace", "CMYK", "-quality", "90"}, "jpg"},
    };
    return variants;
}

const PictureVariant& CroppedMoreVariant() {
    static const PictureVariant variant = {
        "cropped-more", {"-gravity", "center", "-crop", "96%x96%+0+0", "+repage"}, "png"};
    return variant;
}

std::filesystem::path MakeVariant(const std::filesystem::path& source,
                                  const PictureVariant& variant) {
    const std::filesystem::path output =
        source.parent_path() /
        (source.stem().string() + "-" + variant.name + "." + variant.extension);
    std::vector<std::string> arguments = {source.string()};
    arguments.insert(arguments.end(), variant.operations.begin(), variant.operations.end());
    return MakePicture(arguments, output) ? output : std::filesystem::path();
}

}  // namespace testing_support
