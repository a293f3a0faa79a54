// SPDX-License-Identifier: MIT
#include "platform/win_error.h"

#include <cerrno>
#include <cstddef>

namespace {

// Keeps one last-error value per thread and answers lookups from two constant tables, one from
// errno values to Win32 or Winsock codes and one from codes to Chinese message texts. Both are
// searched from the top, so the first matching row wins. A failed system call is recorded through
// SetLastErrorFromErrno; its code can then be read back and given to FormatSystemMessage. That
// function reports its own refusals through the same last error, so a caller must save an earlier
// code before formatting it.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// One errno value and the code reported for it. Several errno values may share a code, so the
// mapping cannot be reversed: EPERM, EACCES and EISDIR all give ERROR_ACCESS_DENIED.
struct ErrnoRow {
    int errnoValue;
    DWORD code;
};

// Linux gives EAGAIN and EWOULDBLOCK the same number. A searched table tolerates the duplicate
// where a switch would not compile, and both rows must keep the same code because only the first
// is reached.
constexpr ErrnoRow kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ESRCH, ERROR_INVALID_PARAMETER},
    {EINTR, ERROR_OPERATION_ABORTED},
    {EIO, ERROR_GEN_FAILURE},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {E2BIG, ERROR_BAD_ARGUMENTS},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {EBADF, ERROR_INVALID_HANDLE},
    {ECHILD, ERROR_INVALID_PARAMETER},
    {EAGAIN, ERROR_BUSY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EFAULT, ERROR_NOACCESS},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENODEV, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EFBIG, ERROR_DISK_FULL},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, ERROR_NEGATIVE_SEEK},
    {EROFS, ERROR_WRITE_PROTECT},
    {EMLINK, ERROR_TOO_MANY_LINKS},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ERANGE, ERROR_ARITHMETIC_OVERFLOW},
    {EDEADLK, ERROR_LOCK_VIOLATION},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOLCK, ERROR_LOCK_VIOLATION},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EWOULDBLOCK, ERROR_BUSY},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ECANCELED, ERROR_OPERATION_ABORTED},
    {EDQUOT, ERROR_DISK_FULL},
    {ENOTSOCK, WSAENOTSOCK},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOTCONN, WSAENOTCONN},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {EINPROGRESS, WSAEINPROGRESS},
};

// The texts are string literals, so a pointer handed out stays valid for the life of the program
// and must not be freed. Not every code from kErrnoTable has a text here: ERROR_BAD_ARGUMENTS, for
// one, has none.
struct TextRow {
    DWORD code;
    const char16_t* text;
};

// Our own wording; every text ends in CR LF like the system's message texts.
constexpr TextRow kTexts[] = {
    {ERROR_SUCCESS, u"操作成功完成。\r\n"},
    {ERROR_INVALID_FUNCTION, u"函数不正确。\r\n"},
    {ERROR_FILE_NOT_FOUND, u"系统找不到指定的文件。\r\n"},
    {ERROR_PATH_NOT_FOUND, u"系统找不到指定的路径。\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"系统无法打开文件：打开的文件过多。\r\n"},
    {ERROR_ACCESS_DENIED, u"拒绝访问。\r\n"},
    {ERROR_INVALID_HANDLE, u"句柄无效。\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"存储空间不足，无法处理此命令。\r\n"},
    {ERROR_INVALID_DATA, u"数据无效。\r\n"},
    {ERROR_OUTOFMEMORY, u"存储空间不足，无法完成此操作。\r\n"},
    {ERROR_NOT_SAME_DEVICE, u"系统无法将文件移到不同的磁盘驱动器。\r\n"},
    {ERROR_NO_MORE_FILES, u"没有更多文件。\r\n"},
    {ERROR_WRITE_PROTECT, u"介质受写入保护。\r\n"},
    {ERROR_GEN_FAILURE, u"连到系统上的设备没有发挥作用。\r\n"},
    {ERROR_SHARING_VIOLATION, u"另一个程序正在使用此文件，进程无法访问。\r\n"},
    {ERROR_LOCK_VIOLATION, u"另一个程序已锁定文件的一部分，进程无法访问。\r\n"},
    {ERROR_HANDLE_EOF, u"已到文件结尾。\r\n"},
    {ERROR_NOT_SUPPORTED, u"不支持该请求。\r\n"},
    {ERROR_FILE_EXISTS, u"文件存在。\r\n"},
    {ERROR_INVALID_PARAMETER, u"参数错误。\r\n"},
    {ERROR_BROKEN_PIPE, u"管道已结束。\r\n"},
    {ERROR_DISK_FULL, u"磁盘空间不足。\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, u"此系统不支持该功能。\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"传递给系统调用的数据区域太小。\r\n"},
    {ERROR_INVALID_NAME, u"文件名、目录名或卷标语法不正确。\r\n"},
    {ERROR_DIR_NOT_EMPTY, u"目录不是空的。\r\n"},
    {ERROR_BUSY, u"请求的资源在使用中。\r\n"},
    {ERROR_ALREADY_EXISTS, u"当文件已存在时，无法创建该文件。\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, u"文件名或扩展名太长。\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, u"系统无法解析文件名。\r\n"},
    {ERROR_DIRECTORY, u"目录名称无效。\r\n"},
    {ERROR_OPERATION_ABORTED, u"由于线程退出或应用程序请求，已中止 I/O 操作。\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"在多字节的目标代码页中，没有此 Unicode 字符可以映射到的字符。\r\n"},
    {ERROR_TIMEOUT, u"超时时间已到。\r\n"},
    {WSAECONNRESET, u"远程主机强迫关闭了一个现有的连接。\r\n"},
    {WSAETIMEDOUT, u"由于连接方在一段时间后没有正确答复或连接的主机没有反应，连接尝试失败。\r\n"},
    {WSAECONNREFUSED, u"由于目标计算机积极拒绝，无法连接。\r\n"},
    {WSAHOST_NOT_FOUND, u"不知道这样的主机。\r\n"},
    {ERROR_FILE_TOO_LARGE, u"文件大小超出允许的限制，无法保存。\r\n"},
    {ERROR_INTERNET_OUT_OF_HANDLES, u"无法再分配 Internet 句柄。\r\n"},
    {ERROR_INTERNET_TIMEOUT, u"操作超时。\r\n"},
    {ERROR_INTERNET_INTERNAL_ERROR, u"出现了内部错误。\r\n"},
    {ERROR_INTERNET_INVALID_URL, u"URL 无效。\r\n"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, u"无法识别 URL 的协议。\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"无法解析服务器的名称或地址。\r\n"},
    {ERROR_INTERNET_INVALID_OPERATION, u"请求的操作无效。\r\n"},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"操作已取消。\r\n"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, u"所提供句柄的类型不适用于请求的操作。\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, u"无法与服务器建立连接。\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"与服务器的连接意外终止。\r\n"},
    {ERROR_INTERNET_CONNECTION_RESET, u"与服务器的连接已被重置。\r\n"},
    {ERROR_INTERNET_SEC_CERT_ERRORS, u"服务器的安全证书有错误。\r\n"},
    {ERROR_HTTP_HEADER_NOT_FOUND, u"找不到请求的标头。\r\n"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, u"服务器返回的响应无效或无法识别。\r\n"},
    {ERROR_HTTP_REDIRECT_FAILED, u"重定向失败。\r\n"},
};

}  // namespace

// Reading does not clear the value; a thread that has set nothing gets ERROR_SUCCESS.
DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

// Zero has its own row, so "no error" comes back as ERROR_SUCCESS and not as the fallback.
DWORD Win32ErrorFromErrno(int errnoValue) {
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.errnoValue == errnoValue) {
            return row.code;
        }
    }
    return ERROR_GEN_FAILURE;
}

DWORD SetLastErrorFromErrno() {
    // errno has to be read before anything else runs, since later library calls may overwrite it.
    const DWORD code = Win32ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

// Leaves the last error alone when there is no text; FormatSystemMessage sets it for its own
// callers.
const char16_t* SystemErrorText(DWORD code) {
    for (const TextRow& row : kTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return nullptr;
}

DWORD FormatSystemMessage(DWORD code, char16_t* buffer, DWORD capacity) {
    const char16_t* text = SystemErrorText(code);
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Counted in UTF-16 units, including the CR LF but not the terminator.
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    // The terminator needs a unit of its own, so a capacity equal to the length is refused too.
    // The text of ERROR_FILE_NOT_FOUND is 13 units long and needs a capacity of 14. Nothing is
    // written on refusal.
    if (buffer == nullptr || capacity <= length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Runs up to and including length so that the terminator is copied.
    for (std::size_t i = 0; i <= length; ++i) {
        buffer[i] = text[i];
    }
    return static_cast<DWORD>(length);
}
