// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <memory>

#include "brasswick.h"

namespace {

// ERROR_CANCELLED: the user closed the picker without choosing.
constexpr DWORD kBrowseCancelled = 1223;

struct ItemRelease {
    void operator()(ITEMIDLIST* item) const { ILFree(item); }
};
using ItemHolder = std::unique_ptr<ITEMIDLIST, ItemRelease>;

// The description's fields laid end to end: the record's padding carries no value and may hold
// anything, so only the fields themselves are tested.
// Some fields are pointers: their own bytes are what is tested, never what they point to.
// NOLINTBEGIN(bugprone-sizeof-expression)
template <class... Fields>
DWORD FieldsAllZero(bool* allZero, const Fields&... fields) {
    BYTE bytes[(sizeof(Fields) + ...)];
    BYTE* at = bytes;
    ((std::memcpy(at, &fields, sizeof(Fields)), at += sizeof(Fields)), ...);
    return GetIsByteArrayAllZero(bytes, sizeof bytes, allZero);
}
// NOLINTEND(bugprone-sizeof-expression)

}  // namespace

DWORD BrowseFolder(const BROWSEINFOW& description, DWORD capacity, char16_t* folder) {
    // The copy at the end writes MAX_PATH units however short the path is, so a capacity of 259 is
    // refused even for a short one.
    if (capacity < static_cast<DWORD>(MAX_PATH) || folder == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    bool allZero = false;
    const DWORD tested =
        FieldsAllZero(&allZero, description.hwndOwner, description.pidlRoot,
                      description.pszDisplayName, description.lpszTitle, description.ulFlags,
                      description.lpfn, description.lParam, description.iImage);
    if (tested != ERROR_SUCCESS) {
        return tested;
    }
    if (allZero) {
        return ERROR_INVALID_PARAMETER;
    }
    // The picker takes a pointer it may write through, so it gets a copy and the caller's record
    // stays as it was.
    BROWSEINFOW copy = description;
    const ItemHolder item(SHBrowseForFolderW(&copy));
    if (!item) {
        return kBrowseCancelled;
    }
    // Converting into a local buffer keeps the caller's folder untouched when the conversion
    // fails.
    char16_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(item.get(), path)) {
        return ERROR_OPEN_FAILED;
    }
    std::copy_n(path, MAX_PATH, folder);
    return ERROR_SUCCESS;
}

// No capacity is passed, so the caller must supply at least MAX_PATH units.
std::int32_t ChooseDirPath(HWND owner, char16_t* folder, const char16_t* title) {
    if (folder == nullptr) {
        return 0;
    }
    // Cleared before the picker opens, so cancelling or failing leaves an empty string, not an old
    // path.
    folder[0] = u'\0';
    char16_t displayName[MAX_PATH] = {};
    BROWSEINFOW description{
        owner, nullptr, displayName, title, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, nullptr,
        0,     0};
    const ItemHolder item(SHBrowseForFolderW(&description));
    if (!item) {
        return 0;
    }
    char16_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(item.get(), path)) {
        return 0;
    }
    std::copy_n(path, MAX_PATH, folder);
    folder[MAX_PATH - 1] = u'\0';
    return 1;
}
