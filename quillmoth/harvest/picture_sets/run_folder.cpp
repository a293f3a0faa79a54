// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_folder.h"

#include "quillmoth/harvest/common/outside_text.h"

namespace quillmoth {

// Builds the run folder's path as text, without touching the disk. The keyword is rewritten part
// by part between slashes, so "a/../b" at time T becomes "a/__/b_T" and no part can climb upwards.
// BuildRunFolder then sets the save folder before it.
CStringW RunFolderName(const CStringW& keyword, const CStringW& timeString) {
    const std::u16string_view text = keyword.View();
    CStringW name;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find(u'/', start);
        // For the last part the count is npos, which takes the rest of the text.
        const std::u16string_view part =
            text.substr(start, slash == std::u16string_view::npos ? slash : slash - start);
        if (part == u"." || part == u"..") {
            name += part.size() == 1 ? u"_" : u"__";
        } else {
            name += quillmoth::NameableText(CStringW(part));
        }
        if (slash == std::u16string_view::npos) {
            break;
        }
        name += u"/";
        start = slash + 1;
    }
    name += u"_";
    name += timeString;
    return name;
}

CStringW BuildRunFolder(const CStringW& saveFolder, const CStringW& keyword,
                        const CStringW& timeString) {
    CStringW folder = saveFolder;
    // A save folder of "/" becomes empty here, and the slash added next restores it.
    folder.TrimRight(u'/');
    folder += u"/";
    folder += RunFolderName(keyword, timeString);
    folder += u"/";
    return folder;
}

}  // namespace quillmoth
