// SPDX-License-Identifier: MIT
#include "platform/win_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

// Pins the errno mapping, the separate last error of each thread, the form of the message texts
// and the copying into a caller's buffer. The last error is shared by the calls made on a thread,
// so each check of it directly follows the call that should have set it.
TEST(Win32Errors, ErrnoTable) {
    struct Row {
        int errnoValue;
        DWORD code;
    };
    // 999999 has no row in the table and shows the fallback, while 0 shows that success does not
    // fall into it.
    const Row rows[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ETIMEDOUT, ERROR_TIMEOUT},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {0, ERROR_SUCCESS},
        {999999, ERROR_GEN_FAILURE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.errnoValue);
        EXPECT_EQ(Win32ErrorFromErrno(row.errnoValue), row.code);
    }
}

TEST(Win32Errors, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts as something other than ERROR_SUCCESS, so the check below passes only if the other
    // thread really stored its value. The join makes that value ready to read.
    DWORD seenByOther = 12345;
    std::thread([&] { seenByOther = GetLastError(); }).join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Set right before the call, as library calls in between could change errno.
    errno = ENOENT;
    EXPECT_EQ(SetLastErrorFromErrno(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Win32Errors, TextsEndInCrLf) {
    for (DWORD code :
         {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
          ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_TIMEOUT}) {
        SCOPED_TRACE(code);
        const char16_t* text = SystemErrorText(code);
        ASSERT_NE(text, nullptr);
        const std::u16string s(text);
        // At least one unit of text before the CR LF. The check also keeps size() - 2 below from
        // wrapping around on a short string.
        ASSERT_GE(s.size(), 3u);
        EXPECT_EQ(s.substr(s.size() - 2), u"\r\n");
    }
    // Codes without a row give nullptr, up to the largest DWORD.
    EXPECT_EQ(SystemErrorText(11024), nullptr);
    EXPECT_EQ(SystemErrorText(0xFFFFFFFF), nullptr);
}

// A failed transfer is reported to users by its text, so every code the internet client raises
// has one.
TEST(Win32Errors, EveryInternetClientCodeHasAText) {
    // The last two codes are general system errors, listed along with those of the internet
    // client.
    for (DWORD code :
         {ERROR_INTERNET_OUT_OF_HANDLES, ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_INTERNAL_ERROR,
          ERROR_INTERNET_INVALID_URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME,
          ERROR_INTERNET_NAME_NOT_RESOLVED, ERROR_INTERNET_INVALID_OPERATION,
          ERROR_INTERNET_OPERATION_CANCELLED, ERROR_INTERNET_INCORRECT_HANDLE_TYPE,
          ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_CONNECTION_ABORTED,
          ERROR_INTERNET_CONNECTION_RESET, ERROR_INTERNET_SEC_CERT_ERRORS,
          ERROR_HTTP_HEADER_NOT_FOUND, ERROR_HTTP_INVALID_SERVER_RESPONSE,
          ERROR_HTTP_REDIRECT_FAILED, ERROR_NOT_ENOUGH_MEMORY, ERROR_FILE_TOO_LARGE}) {
        SCOPED_TRACE(code);
        const char16_t* text = SystemErrorText(code);
        ASSERT_NE(text, nullptr);
        const std::u16string s(text);
        EXPECT_EQ(s.substr(s.size() - 2), u"\r\n");
        // The first CR LF must also be the final one, so a text cannot break in the middle.
        EXPECT_EQ(s.find(u"\r\n"), s.size() - 2) << "one line";
    }
}

TEST(Win32Errors, FormatSystemMessageCopiesOrRefuses) {
    char16_t buffer[128];
    // Filled with a non-zero unit, so the zero found at buffer[n] must have been written by the
    // call.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD n = FormatSystemMessage(ERROR_FILE_NOT_FOUND, buffer, 128);
    // Building the string from n units checks the returned length together with the text.
    EXPECT_EQ(std::u16string(buffer, n), SystemErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(buffer[n], 0);
    // Three units cannot hold the 13 of this text and its terminator.
    EXPECT_EQ(FormatSystemMessage(ERROR_FILE_NOT_FOUND, buffer, 3), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(FormatSystemMessage(11024, buffer, 128), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
