// SPDX-License-Identifier: MIT
#pragma once

namespace quillmoth {

// Identifiers of the dialogs, controls, strings and the icon, as the program's resources
// number them.

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_QUILLMOTH_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr int IDC_EDIT_SAVE_PATH = 1004;
constexpr int IDC_BUTTON_BROWSE = 1005;
constexpr int IDC_BUTTON_DOWNLOAD = 1007;
constexpr int IDC_EDIT_KEYWORD = 1008;
constexpr int IDC_CHECK_BAIDU = 1009;
constexpr int IDC_CHECK_BING = 1010;
constexpr int IDC_CHECK_SOGOU = 1011;
constexpr int IDC_CHECK_360 = 1012;
constexpr int IDC_EDIT_LOG = 1013;
constexpr int IDC_BUTTON_OPTIONS = 1014;
constexpr int IDC_BUTTON_OPEN_FOLDER = 1015;
constexpr int IDC_EDIT_MAX = 1016;
constexpr int IDC_CHECK_DEDUP = 1017;
constexpr int IDC_EDIT_MIN_SIZE = 1018;
constexpr int IDC_CHECK_MANIFEST = 1019;
constexpr int IDC_EDIT_PARALLEL = 1020;

// The about entry's command, on the dialog's own menu.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

}  // namespace quillmoth
