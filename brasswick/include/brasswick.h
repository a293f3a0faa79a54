// SPDX-License-Identifier: MIT
#pragma once
// Brasswick: the exported interface of libbrasswick.so.
//
// Status convention: functions that report a status return an unsigned 32-bit code, 0 for
// success, otherwise a Win32 system error code (platform/win_error.h): 87 for a null pointer, a
// zero count or capacity or an empty required text, 122 for a caller's buffer that is too small,
// 14 when a temporary cannot be obtained, or the last error of the system call that failed.
// Wide text is UTF-16 in char16_t units; capacities count units (or bytes) and include the
// terminator where the result is terminated. Where the result is the only report of a failure,
// the function is [[nodiscard]]: a caller that means to ignore it says so with (void).

#include <cstdint>
#include <list>
#include <string>

#include "platform/bitmap.h"
#include "platform/cstring.h"
#include "platform/deadline.h"
#include "platform/file_attributes.h"
#include "platform/file_exception.h"
#include "platform/folder_picker.h"
#include "platform/module_handle.h"
#include "platform/notify_icon.h"
#include "platform/shell_execute.h"
#include "platform/time_class.h"
#include "platform/win_error.h"
#include "platform/win_types.h"
#include "platform/window_handle.h"

#define BRASSWICK_API __attribute__((visibility("default")))

// ---- text: character-set conversions ---------------------------------------------------------
// ANSI is the platform's ANSI code page (BRASSWICK_ANSI_CODEPAGE, GB18030 by default).

// ANSI (terminated) to UTF-16 into `destination` of `capacity` units, terminator written.
[[nodiscard]] BRASSWICK_API DWORD CharToWideChar(const char* source, DWORD capacity,
                                                 char16_t* destination);
// UTF-16 (terminated) to UTF-8 into `destination` of `capacity` bytes, terminator written.
[[nodiscard]] BRASSWICK_API DWORD WideCharToUTF8(const char16_t* source, DWORD capacity,
                                                 char* destination);
// ANSI (terminated) to UTF-8 in two steps; an empty source gives 87.
[[nodiscard]] BRASSWICK_API DWORD CharToUTF8(const char* source, DWORD capacity, char* destination);
// Exactly `sourceBytes` bytes of UTF-8 to UTF-16; *count is the capacity on entry and the units
// written on success. No terminator is added.
[[nodiscard]] BRASSWICK_API DWORD UTF8ToUnicode(const char* source, DWORD sourceBytes,
                                                char16_t* destination, DWORD* count);
// Exactly `sourceUnits` units of UTF-16 to ANSI; *count receives the bytes written. No terminator
// is added. The destination must hold two bytes per source unit: a result that would need more
// is refused with 122 and nothing beyond that room is written.
[[nodiscard]] BRASSWICK_API DWORD WideCharToChar(const char16_t* source, DWORD sourceUnits,
                                                 char* destination, DWORD* count);
// Exactly `sourceBytes` bytes of UTF-8 to ANSI in two steps; *count receives the bytes written.
// No terminator is added. The destination must hold 2 x sourceBytes bytes: a result that would
// need more is refused with 122 and nothing beyond that room is written.
[[nodiscard]] BRASSWICK_API DWORD UTF8ToChar(const char* source, DWORD sourceBytes,
                                             char* destination, DWORD* count);

// String-object shape: the terminated source converted into *result (replaced on success,
// untouched on failure).
[[nodiscard]] BRASSWICK_API DWORD CharToWideCharString(const char* source, CStringW* result);
[[nodiscard]] BRASSWICK_API DWORD WideCharToCharString(const char16_t* source, CStringA* result);
[[nodiscard]] BRASSWICK_API DWORD UTF8ToUnicodeString(const char* source, CStringW* result);
[[nodiscard]] BRASSWICK_API DWORD WideCharToUTF8String(const char16_t* source, CStringA* result);
[[nodiscard]] BRASSWICK_API DWORD CharToUTF8String(const char* source, CStringA* result);
[[nodiscard]] BRASSWICK_API DWORD UTF8ToCharString(const char* source, CStringA* result);

// Value shape: no status; an empty or failed conversion gives an empty result.
BRASSWICK_API CStringW CStrA2CStrW(const CStringA& source);
BRASSWICK_API CStringA CStrW2CStrA(const CStringW& source);
// Terminated arrays owned by the caller (release with delete[]), or null.
BRASSWICK_API char16_t* AnsiToUnicode(const char* source);
BRASSWICK_API char* UnicodeToAnsi(const char16_t* source);
BRASSWICK_API void Ascii2WideString(const std::string& source, std::u16string& result);

// ---- text: hex and percent-encoding ----------------------------------------------------------

// Append "%XX" (uppercase) for every UTF-8 / ANSI byte of `source` to `result`.
BRASSWICK_API void String2UTF8Hex(const CStringW& source, CStringW& result);
BRASSWICK_API void String2ANSIHex(const CStringW& source, CStringW& result);
// `length` bytes as lowercase hex text (2 x length + 1 units needed).
[[nodiscard]] BRASSWICK_API DWORD ByteToHexString(const BYTE* data, DWORD length, DWORD capacity,
                                                  char16_t* destination);
[[nodiscard]] BRASSWICK_API DWORD GetIsHexChar(char16_t character, bool* isHex);
// 0 to 15 for a hex digit; any other character sets *value to 0 and returns 87.
[[nodiscard]] BRASSWICK_API DWORD HexCharToInteger(char16_t character, DWORD* value);
// Hex text back to bytes; an odd length or a non-digit gives 87 and leaves destination untouched.
[[nodiscard]] BRASSWICK_API DWORD HexStringToByte(const char16_t* source, DWORD capacity,
                                                  BYTE* destination);
[[nodiscard]] BRASSWICK_API DWORD GetIsByteArrayAllZero(const BYTE* data, DWORD length,
                                                        bool* allZero);
// The first `length` bytes, big-endian; 0 when a zero byte comes within them or `length` is
// negative. Never reads past `length` bytes.
BRASSWICK_API std::uint64_t GetXBytesToInt(const BYTE* data, std::int32_t length);

// ---- text: string helpers --------------------------------------------------------------------

[[nodiscard]] BRASSWICK_API DWORD AppendString(const char16_t* source, DWORD capacity,
                                               char16_t* destination);
// Copies `source`, cut to capacity - 1 units, and terminates; never reports a cut.
[[nodiscard]] BRASSWICK_API DWORD CopyString(const char16_t* source, DWORD capacity,
                                             char16_t* destination);
// Position of the first occurrence of `pattern` in `data`, or -1; never reads past dataLength.
BRASSWICK_API std::int32_t memfind(const char* data, const char* pattern, std::int32_t dataLength,
                                   std::int32_t patternLength);
// Replaces until no occurrence is left, each search from the start. An empty oldText changes
// nothing. A newText that keeps producing occurrences cannot loop forever: at most
// (length of text on entry + 1) replacements are made, more than any text needs whose
// replacements produce no new occurrence, and the text is returned as it stands then.
BRASSWICK_API std::u16string& replace_all(std::u16string& text, const std::u16string& oldText,
                                          const std::u16string& newText);
// Replaces left to right without searching inserted text; an empty oldText changes nothing.
BRASSWICK_API std::u16string& replace_all_distinct(std::u16string& text,
                                                   const std::u16string& oldText,
                                                   const std::u16string& newText);
// 1 when every character is an ASCII digit (an empty text too), else 0.
BRASSWICK_API std::int32_t IsStringHasNoDigit(CStringW text);
// 32 uppercase hex digits of a new random GUID and a terminator; capacity 33 to 65.
[[nodiscard]] BRASSWICK_API DWORD GUID_Create(DWORD capacity, char* destination);

// ---- time: current time strings --------------------------------------------------------------
// Format codes: 1 "2016-03-05 07:08:09", 2 "2016年03月05日 07:08:09", 3 "2016/03/05 07:08:09",
// 4 "20160305070809"; any other code gives an empty text. Local time from TZ.

BRASSWICK_API CStringW GetCurrentTimeString(DWORD format);
// Raises CAtlException(E_INVALIDARG) where local 1970-01-01 08:00:00 cannot be represented.
BRASSWICK_API CStringW TimeStamp2TimeString(CStringW& stamp, DWORD format);
BRASSWICK_API CStringW GetCurrentTimeStamp();

// ---- time: timestamps and elapsed time -------------------------------------------------------
// A stamp counts seconds from the moment the local clock reads 1970-01-01 08:00:00 (plain Unix
// seconds at UTC+8); a 2001-based stamp counts seconds, a fraction allowed, from 2001-01-01
// 00:00:00 UTC. Where that base or a moment built from calendar fields cannot be represented by
// CTime (zones east of UTC+8, where the base falls before 1970), the function raises
// CAtlException(E_INVALIDARG) and writes nothing, also those that return a status. Stamps read
// as 32-bit skip blanks, take a sign and digits up to the first other character and clamp to the
// 32-bit range; 2001-based stamps read as a C-locale decimal number whose fraction is dropped.
// A moment the local-time conversion rejects renders as "0-00-00 -1:-1:-1".

// *result = layout 1 ("2016-03-05 07:08:09") of base + stamp, the base read as standard time.
// 87 for an empty stamp or a null result (*result untouched).
[[nodiscard]] BRASSWICK_API DWORD ConvertTimestampToCommonTime_1970(const CStringW& stamp,
                                                                    CStringW* result);
// The stamp of `time` against the standard-time base, its low 32 bits as a signed number: text
// ("%d") into *result and the number into *seconds. 87 for a null pointer.
[[nodiscard]] BRASSWICK_API DWORD ConvertCommonTimeToTimestamp_1970(CTime time, CStringW* result,
                                                                    std::int32_t* seconds);
// *result = layout 1 of a 2001-based stamp. 87 for an empty stamp or a null result.
[[nodiscard]] BRASSWICK_API DWORD ConvertTimestampToCommonTime_Double(const CStringW& stamp,
                                                                      CStringW* result);
// The full 64-bit stamp of `time` as text ("%lld").
BRASSWICK_API CStringW CTime2TimeStamp(CTime time);
// A 2001-based stamp as a stamp of the first kind, full 64-bit, as text.
BRASSWICK_API CStringW IOSTimestamp2Stamp(CStringW stamp);
// The stamp of local calendar fields (day of week and milliseconds ignored). Raises E_FAIL for a
// year below 1900, a month outside 1 to 12, a day outside 1 to 31, an hour above 23 or a minute
// or second above 59; a day the month lacks rolls over into the next month.
BRASSWICK_API CStringW SYSTEMTIME2TimeStamp(SYSTEMTIME time);
// *result = end minus start as "1天02小时03分04秒", "02小时03分04秒", "03分04秒" or "04秒" (the
// first that has a whole unit above zero); a negative span gives its negative remainder of
// seconds ("-40秒"). A null result does nothing.
BRASSWICK_API void GetElapsedTime_String(const CTime& start, const CTime& end, CStringW* result);
// *result = the elapsed-time text of a count of seconds (32-bit read). 87 for an empty count or
// a null result.
[[nodiscard]] BRASSWICK_API DWORD ConvertElapseTimeToTimeString(const CStringW& seconds,
                                                                CStringW* result);
// *local = the UTC record in local time (every field filled, day of week 0 = Sunday), with the
// zone offset and daylight-saving state in force at that moment. 87 for a null local; a record
// with an impossible field (month 13, 31 April, year before 1601) gives 87 and *local all zeros.
[[nodiscard]] BRASSWICK_API DWORD UTCTimeToLocalTime(const SYSTEMTIME& utc, SYSTEMTIME* local);
// The same as text "%4d年%02d月%02d日 %02d:%02d:%02d" ("2016年03月05日 07:08:09"). 87 for a null
// result; on failure the status of UTCTimeToLocalTime and *result untouched.
[[nodiscard]] BRASSWICK_API DWORD UTCTimeToLocalTime_String(const SYSTEMTIME& utc,
                                                            CStringW* result);

// ---- time: internet time ---------------------------------------------------------------------

// Asks RFC 868 time servers over TCP, in order, for the current time: the servers of the setting
// BRASSWICK_TIME_SERVERS (comma-separated "host[:port]", port 37 by default; unset or blank: four
// public servers). The first usable answer ends the search. Connecting and the one receive each
// give up after 10 s. Format 0 gives the Unix seconds as decimal text ("1457132889"), any other
// code the local time through the time-string layouts above (1 to 4; others an empty text).
// Returns 0 with *result replaced, or the status of the last server tried with *result
// untouched: 87 for a null result (before any network activity); 12029 when it sent a zero time
// or its receive failed or timed out; 12030 when it closed the connection without sending a
// byte; 10022 for an entry of the setting without a host or a valid port; otherwise its
// connection error (10061 refused, 10060 not answered within the limit, 11001 unknown host...).
[[nodiscard]] BRASSWICK_API DWORD GetInternetTime(CStringW* result, DWORD format);

// ---- diagnostics: base classes, error objects, log files, module object ----------------------
// The library's class framework. Every object goes through construct, Init, use, Release,
// destroy; Init returns 0 or a status and may run again at any time. Records are plain value
// holders: copying copies every field. Before the first Init numeric fields are 0 and texts empty.

// Severity of an error; the library only stores and copies it (0 after Init).
enum ENUM_ERROR_LEVEL : std::int32_t {};

// The abstract root: the life-cycle slots in this order (destructor, InitData, Init, Release).
class BRASSWICK_API CBase {
  public:
    CBase() = default;
    CBase(const CBase&) = default;
    CBase& operator=(const CBase&) = default;
    virtual ~CBase();

  protected:
    virtual void InitData() = 0;

  public:
    virtual DWORD Init() = 0;
    virtual void Release() = 0;
};

// Base record: an update time and an ID that the library only stores, copies and resets.
class BRASSWICK_API CData_Base : public CBase {
  public:
    CData_Base();
    CData_Base(const CData_Base& other);
    CData_Base& operator=(const CData_Base& other);
    ~CData_Base() override;

  protected:
    void InitData() override;  // update time 0

  public:
    DWORD Init() override;  // update time 0, ID untouched; returns 0
    void Release() override;

    CStringW GetID() const;
    void SetID(CStringW id);
    std::uint64_t GetUpdateTime() const;
    void SetUpdateTime(std::uint64_t updateTime);

  private:
    std::uint64_t m_u64UpdateTime = 0;
    CStringW m_strID;
};

// One error: type (1: a system error code; otherwise one of the library's own codes), level,
// code, library name, detail and position chains, source file and line, log file (empty: the
// default log file). After Init: zeros, library name "Brasswick.dll", detail "初始化数据！", the
// other texts empty; ID and update time as before (update time 0).
class BRASSWICK_API CData_Base_ErrorBase : public CData_Base {
  public:
    CData_Base_ErrorBase();
    CData_Base_ErrorBase(const CData_Base_ErrorBase& other);
    CData_Base_ErrorBase& operator=(const CData_Base_ErrorBase& other);
    ~CData_Base_ErrorBase() override;

  protected:
    void InitData() override;

  public:
    DWORD Init() override;
    void Release() override;

    DWORD GetErrorType() const;
    void SetErrorType(DWORD errorType);
    ENUM_ERROR_LEVEL GetErrorLevel() const;
    void SetErrorLevel(ENUM_ERROR_LEVEL errorLevel);
    DWORD GetErrorCode() const;
    void SetErrorCode(DWORD errorCode);
    DWORD GetSourceCodeLine() const;
    void SetSourceCodeLine(DWORD line);
    CStringW GetLibraryName() const;
    void SetLibraryName(const CStringW& libraryName);
    CStringW GetDetail() const;
    void SetDetail(const CStringW& detail);
    CStringW GetPosition() const;
    void SetPosition(const CStringW& position);
    CStringW GetSourceCodeFile() const;
    void SetSourceCodeFile(const CStringW& file);
    CStringW GetLogFile() const;
    void SetLogFile(const CStringW& logFile);

  private:
    DWORD m_nErrorType = 0;
    ENUM_ERROR_LEVEL m_nErrorLevel{};
    DWORD m_nErrorCode = 0;
    CStringW m_strLibraryName;
    CStringW m_strDetail;
    CStringW m_strPosition;
    CStringW m_strSourceCodeFile;
    DWORD m_nSourceCodeLine = 0;
    CStringW m_strLogFile;
};

// A module's identity in fixed arrays inside the object. Getters return the record's own array
// (valid while the record lives, showing later changes). Setters ignore null and keep at most
// the array size - 1 units (259, 511, 511, 127), cut by unit count. Init empties every array.
class BRASSWICK_API CData_Base_ModuleBase : public CData_Base {
  public:
    static constexpr int kAppPathSize = 260;
    static constexpr int kVersionSize = 512;
    static constexpr int kSpareShortSize = 32;
    static constexpr int kSpareLongSize = 256;
    static constexpr int kAuthorSize = 512;
    static constexpr int kNameSize = 128;

    CData_Base_ModuleBase();
    CData_Base_ModuleBase(const CData_Base_ModuleBase& other);
    CData_Base_ModuleBase& operator=(const CData_Base_ModuleBase& other);
    ~CData_Base_ModuleBase() override;

  protected:
    void InitData() override;

  public:
    DWORD Init() override;
    void Release() override;

    const char16_t* GetAppPath() const;
    const char16_t* GetModule_Version() const;
    const char16_t* GetModule_Author() const;
    const char16_t* GetModule_Name() const;
    void SetAppPath(const char16_t* appPath);
    void SetModule_Version(const char16_t* version);
    void SetModule_Author(const char16_t* author);
    void SetModule_Name(const char16_t* name);

  private:
    char16_t m_szAppPath[kAppPathSize] = {};
    char16_t m_szModule_Version[kVersionSize] = {};
    char16_t m_szSpareShort[kSpareShortSize] = {};
    char16_t m_szSpareLong[kSpareLongSize] = {};
    char16_t m_szModule_Author[kAuthorSize] = {};
    char16_t m_szModule_Name[kNameSize] = {};
};

// An object's last error. Texts chain with "【<--】", the oldest first. SetLastErrorInfo and
// AppendPosition write a log entry (RecordLog_Error_Windows for type 1, else RecordLog_Error)
// into the record's log file; nothing here returns a status or raises.
class BRASSWICK_API CErrorBase : public CBase {
  public:
    CErrorBase();
    CErrorBase(const CErrorBase& other);
    CErrorBase& operator=(const CErrorBase& other);
    ~CErrorBase() override;

  protected:
    void InitData() override;

  public:
    DWORD Init() override;
    void Release() override;
    // "\r\n错误信息：<detail>\r\n错误原因：<reason>函数位置：<position>\r\n源码文件：<file>\r\n
    // 源码行数：<line>"; the reason is the system text (type 1) or the own-code text.
    virtual CStringW GetLastErrorInfo();

    CData_Base_ErrorBase* GetErrorData();
    // `function` and `file` are ANSI texts (may be null: kept as they were; a null file writes no
    // log entry); line 0 keeps the old line. Replaces type, code, detail and position.
    void SetLastErrorInfo(DWORD errorType, DWORD errorCode, CStringW detail, const char* function,
                          const char* file, DWORD line);
    // Appends "【<--】" and `detail` unless `detail` is empty; writes no log entry.
    void AppendDetail(const CStringW& detail);
    // Appends "【<--】" and `function` (ANSI) unless it is null or empty, then logs the error with
    // `file` and `line`; the stored source file and line stay.
    void AppendPosition(const char* function, const char* file, DWORD line);
    // "错误信息：" and the system text of `errorCode` (nothing after the colon when none).
    CStringW GetErrorInfoByErrorCode(DWORD errorCode);
    // Takes type, level, code, library name, detail, position, source file and line of `source`
    // (null: nothing); keeps this object's log file, ID and update time.
    void CopyError(CErrorBase* source);

  protected:
    CData_Base_ErrorBase m_clsData_Error;
};

// A module of the system: an error object with a module record whose app path Init fills with
// the running program's folder (empty when it cannot be found).
class BRASSWICK_API CModuleBase : public CErrorBase {
  public:
    CModuleBase();
    CModuleBase(const CModuleBase& other);
    CModuleBase& operator=(const CModuleBase& other);
    ~CModuleBase() override;

  protected:
    void InitData() override;

  public:
    DWORD Init() override;
    void Release() override;

    CData_Base_ModuleBase* GetModuleData();
    // Replaces the file <app path>ErrorInfo.Log (the bare name in the current folder when the app
    // path is empty) with one entry: "<time, format 1>：<text>\r\n" and 65 "-" with "\r\n", as
    // UTF-16LE without byte-order mark. The file is held under an exclusive lock while written.
    // Raises CFileException (code and path) when the file cannot be opened (32 while another
    // holds it), written or closed.
    void WriteLog(CStringW text);

  protected:
    CData_Base_ModuleBase m_clsData_Module;
};

// Log files. Diagnostic lines of these functions go to the channel BRASSWICK_DEBUG_OUTPUT names
// (see docs/settings.md), never to the caller.

// The largest size a log file reaches before the next append empties it (100 MiB).
constexpr std::uint64_t kLogFileSizeLimit = 104857600;

// Appends `u64Len` bytes to `logFile` (null or empty: ErrorInfo.Log in the program's folder),
// under an exclusive lock for the span of the append. A file at or above kLogFileSizeLimit is
// emptied first. 0; 87 for null bytes or a zero length; the GetApplicationPath status; 3 when a
// folder on the way is missing; 32 when another holder has the file locked; otherwise the status
// of the failing step. Paths of any length are used whole.
[[nodiscard]] BRASSWICK_API DWORD RecordLog(const BYTE* pByteInfo, std::uint64_t u64Len,
                                            const char16_t* logFile);
// One detailed entry (time, library name, content, position, ANSI source file and line) in the
// ANSI code page with CR LF, shown on the diagnostic channel too. Nothing for a null library
// name, content, position or file. Entries of any length are written whole.
BRASSWICK_API void RecordLog_Detail(const char16_t* libraryName, const char16_t* content,
                                    const char16_t* position, const char* file, DWORD line,
                                    const char16_t* logFile);
// The entry for `detail` (cut to 10239 units) + "错误码=0x<hex>(<signed>)"; dropped silently
// when the joined text does not fit 10239 units.
BRASSWICK_API void RecordLog_Error(const char16_t* libraryName, const char16_t* detail,
                                   DWORD errorCode, const char16_t* position, const char* file,
                                   DWORD line, const char16_t* logFile);
// The same with the system text of `errorCode` (nothing for 0 or a code without a text).
BRASSWICK_API void RecordLog_Error_Windows(const char16_t* libraryName, const char16_t* detail,
                                           DWORD errorCode, const char16_t* position,
                                           const char* file, DWORD line, const char16_t* logFile);
// The system text of `errorCode` (ending in CR LF) into `destination`, writing exactly
// min(capacity, 10240) bytes: the text, its terminator, zeros. A text that does not fit is cut
// to the room and terminated. Nothing is written for code 0, capacity 0, a null destination or a
// code without a text.
BRASSWICK_API void GetLastErrorInfo(DWORD errorCode, DWORD capacity, char16_t* destination);

// The library's own module handle, recorded when the library is loaded.
BRASSWICK_API HMODULE BrasswickModuleHandle();

// Colours in the layout 0x00BBGGRR.
BRASSWICK_API extern const unsigned long COLOR_BLACK;
BRASSWICK_API extern const unsigned long COLOR_WHITE;
BRASSWICK_API extern const unsigned long COLOR_RED;
BRASSWICK_API extern const unsigned long COLOR_GREEN;
BRASSWICK_API extern const unsigned long COLOR_BLUE;
BRASSWICK_API extern const unsigned long COLOR_YELLOW;
BRASSWICK_API extern const unsigned long COLOR_GRAY;

// ---- files: queries --------------------------------------------------------------------------
// Each answers one question about a path. Status 0: the answer is the file system's; any other
// status (2 missing file, 3 missing folder on the way, 5 no permission, 32 held under another
// unshared open, ...) comes with the fixed default named below. A null pointer gives 87 and
// writes nothing. Paths of any length are handled.

// Does a file or folder exist at `path` (links followed)? Default false.
[[nodiscard]] BRASSWICK_API DWORD GetIsFileExist(const char16_t* path, bool* answer);
// Is `path` a folder? Default false.
[[nodiscard]] BRASSWICK_API DWORD GetIsDirectory(const char16_t* path, bool* answer);
// Does the folder hold nothing but "." and ".."? Searches path + "/" (one, never two) + "*".
// Default true (also for a path that is a file).
[[nodiscard]] BRASSWICK_API DWORD GetIsDirectoryEmpty(const char16_t* path, bool* answer);
// Is the file's size zero? Opened for reading under an exclusive lock for the moment of the test.
// Default true.
[[nodiscard]] BRASSWICK_API DWORD GetIsFileEmpty(const char16_t* path, bool* answer);
// Can the file be opened for writing? Opened for writing (created, empty, when missing and its
// folder exists) under an exclusive lock for the moment of the test. A read-only file answers
// false with 5. Default false.
[[nodiscard]] BRASSWICK_API DWORD GetIsFileWritable(const char16_t* path, bool* answer);
// Clears the given attribute bits (FILE_ATTRIBUTE_READONLY: gives the owner write permission).
// Returns 0 without writing anything when none of them is set; 87 for a null path.
[[nodiscard]] BRASSWICK_API DWORD File_RemoveAttribute(const char16_t* path, DWORD attributes);
// The last-write time of `path` and its local-time text "%Y/%m/%d/ %H:%M" (2015/03/07/ 14:05).
// A path whose status cannot be read gives time 0 and the text of that instant, status 0; the
// text is empty when the moment cannot be rendered. 87 for an empty path or a null pointer.
[[nodiscard]] BRASSWICK_API DWORD GetFileModifyTime(CStringW path, CStringW* timeText,
                                                    CTime* modifyTime);

// ---- files: listings, sizes, deletion --------------------------------------------------------
// Walks never follow symbolic links: a link met in the tree is listed and counted as a file of its
// own size, deleted as a link, and never descended (the path given is taken as it resolves, except
// by DeleteDirectory, which never enters a link it is given). Listings append after what the list
// holds, in the file system's order, never "." or ".."; a null or empty path (which names no
// folder, not the root) or a null list gives 87. Paths of any length are handled.

// Names of the folders directly in `path` (trailing "/" ignored). A folder that cannot be
// searched gives its status, list unchanged.
[[nodiscard]] BRASSWICK_API DWORD GetDirectoryList(const char16_t* path,
                                                   std::list<CStringW>* names);
// Names of the files (not folders) matched by `path` followed directly by "*": give a folder
// with its trailing "/"; without one, the parent folder's entries whose names begin with the
// last component are listed. A failing search after the first entry keeps what was appended.
[[nodiscard]] BRASSWICK_API DWORD GetFileList(const char16_t* path, std::list<CStringW>* names);
// Full paths of all files in the tree, depth first, as new CStringW objects that belong to the
// caller (release with ReleaseCStringList). With `extension` (".jpg", dot included, compared
// without regard to case; empty: files without an extension) only the files whose last
// component ends in it are listed; null lists every file. A subfolder that cannot be searched
// ends the call with its status, what was appended stays the caller's.
[[nodiscard]] BRASSWICK_API DWORD GetFileFullPathList(const char16_t* path,
                                                      std::list<CStringW*>* paths,
                                                      const char16_t* extension);
// Deletes every listed object (null entries passed over) and empties the list; null does nothing.
BRASSWICK_API void ReleaseCStringList(std::list<CStringW*>* paths);
// Total bytes of the files in the tree. A subfolder the walk may not enter (5) or that is gone
// (2, 3) adds nothing; any other failure below (4 when no descriptor is left, ...) is the status,
// after the rest of the tree was counted. The total reached is written also when the walk fails
// (0 when `path` cannot be searched).
[[nodiscard]] BRASSWICK_API DWORD GetDirectorySize(const char16_t* path, std::uint64_t* size);
// Total bytes of the files in the tree; 0 when the folder does not exist or the path is empty.
BRASSWICK_API double GetDirSize(CStringW path);
// Makes the entries writable by their owner, deletes them and removes the folder. 87 for an empty
// path, 2 when nothing exists there, otherwise 0 — also when something resisted and stays, and
// for a path that names a file or a link (nothing is deleted then).
[[nodiscard]] BRASSWICK_API DWORD DeleteDirectory(const CStringW& path);
// Deletes the file or folder tree at `path` (a link as a link). With `allowUndo` it is moved to
// the user's trash ($XDG_DATA_HOME/Trash, freedesktop.org layout, with its .trashinfo file)
// instead. 1 when done, 0 on any failure, for a null path and for one of 260 units or more.
[[nodiscard]] BRASSWICK_API std::int32_t SHDeleteFolder(const char16_t* path,
                                                        std::int32_t allowUndo);

// ---- files: paths, pickers, shell helpers ----------------------------------------------------
// Pickers and balloons are modal or tray services of the running QApplication and must be
// called on its thread.

// The folder of `module`'s file (null: the running program), ending in "/", into `folder` of
// `capacity` units. 87 for a zero capacity or a null folder; 122 when the module's path does not
// fit 260 units or the folder does not fit `capacity`; otherwise the status of reading the path.
[[nodiscard]] BRASSWICK_API DWORD GetApplicationPath(HMODULE module, DWORD capacity,
                                                     char16_t* folder);
// The running program's folder as GetApplicationPath(nullptr, 260, ...) gives it, ending in "/";
// empty when that fails (for instance a program path of 260 units or more).
BRASSWICK_API CStringW GetApplicationPath2();
// Splits `path` at its last "/" and the last "." after it: folder (drive part empty on this
// platform) with one trailing "/" ("/" for a bare name), name without extension, extension with
// its dot. Parts with a null pointer are not asked for; components of any length are handled.
// 87 for a null path, all three pointers null or all three capacities 0. A part whose length is
// not below its capacity gives 122: folder and name at once (later parts unwritten), extension
// after folder and name were written.
[[nodiscard]] BRASSWICK_API DWORD SplitFilePathName(const char16_t* path, DWORD folderCapacity,
                                                    char16_t* folder, DWORD nameCapacity,
                                                    char16_t* name, DWORD extensionCapacity,
                                                    char16_t* extension);

// Runs the folder picker as `description` asks into `folder` (capacity at least 260). 87 for a
// smaller capacity, a null folder or an all-zero description; 1223 when the user cancelled; 110
// when the chosen item has no file-system path. `folder` is written only on success (0).
[[nodiscard]] BRASSWICK_API DWORD BrowseFolder(const BROWSEINFOW& description, DWORD capacity,
                                               char16_t* folder);
// The folder picker with fixed settings (file-system folders only, new-folder button). `folder`
// holds 260 units and is emptied first; 1 with the chosen path in it, 0 (empty) on cancel.
[[nodiscard]] BRASSWICK_API std::int32_t ChooseDirPath(HWND owner, char16_t* folder,
                                                       const char16_t* title);
// Open the file or folder with the desktop's default application: 0, 87 for an empty path, or
// the shell's code below 32 (2: no such path; 31: nothing can open it). Both do the same.
[[nodiscard]] BRASSWICK_API DWORD OpenFolder(CStringW path);
[[nodiscard]] BRASSWICK_API DWORD OpenDocument(CStringW path);
// Fills the balloon fields of the caller's record (size, NIF_INFO, timeout, info flags, text cut
// to 255 units, title to 63; null gives empty) and shows it on the record's existing tray icon.
// Non-zero on success; 0 where no tray is available. The record keeps the new values.
[[nodiscard]] BRASSWICK_API std::int32_t ShowBalloonTip(NOTIFYICONDATAW* icon, const char16_t* text,
                                                        const char16_t* title, DWORD timeout,
                                                        DWORD infoFlags);
// Detaches `bitmap` from the image it held (not destroyed: whoever held it still owns it) and
// loads the BMP file into it. False, with `bitmap` empty, when the file is missing or no BMP.
[[nodiscard]] BRASSWICK_API bool LoadBmpPic(CStringW path, CBitmap& bitmap);
// Writes the module's resource ":/<type>/<low 16 bits of id>" (a Qt resource compiled into that
// module, platform/module_resources.h) to `filePath`, created or truncated. 0; 87 for a null
// module or an empty type or path; 1813 / 1814 when the module holds no such type / resource;
// the file's error when it cannot be written. No file is made when the lookup fails.
[[nodiscard]] BRASSWICK_API DWORD ReleaseResourc(HMODULE module, DWORD resourceId,
                                                 CStringW resourceType, CStringW filePath);

// ---- system: URL file download ---------------------------------------------------------------
// Fetches `url` (http or https, also after redirects, which are followed) with the user agent
// " Wendar/1.0 " and proxies from the environment, and stores the body byte for byte at
// `filePath` (its folder must exist). The body goes to a temporary file beside the target,
// renamed onto the target only on success: on false no new file is left and an existing file
// at the target stays as it was. False when the address cannot be opened or reached, the path
// cannot be created or is not representable in the ANSI code page, a read or write fails
// part-way, the final HTTP status is not 2xx, or a 4095-byte chunk is an error page (its text
// up to the first zero byte holds the GBK "<h1>服务器错误</h1>" and "404", or is exactly
// "404 File Not Found"). A body of any length is taken; a transfer that stalls or stays under
// 1 KiB/s for 30 s fails. Safe on several threads at once.
[[nodiscard]] BRASSWICK_API bool DownloadUrlFile(const char16_t* url, const char16_t* filePath);

// ---- system: commands ------------------------------------------------------------------------
// Each starts one program and forgets it on return: a program still running when the limit
// (milliseconds; INFINITE waits without one) passes is left running, never stopped, and its exit
// code is not read. Status: 0, 87 for an empty command or path, 1460 when the limit passed before
// the program ended (RunCMD, RunCmdFile), otherwise the code of the failed start (2 for a program
// that is not found, 5 for one that may not be run, ...). Programs get only their standard
// descriptors; wide text reaches them, and their output comes back, as UTF-8 (the system's text).

// Splits `commandLine` into words by the Windows programs' rules (platform/command_line.h) and
// starts the first word, looked up on PATH, without a shell; its input, output and errors are
// /dev/null. Limit 0 only looks whether the program has ended. `commandLine` is not changed.
[[nodiscard]] BRASSWICK_API DWORD RunCMD(CStringW& commandLine, DWORD timeout);
// Runs `/bin/sh -c command` with output and errors into a pipe (input inherited) and reads what
// arrives until the output ends or the limit passes (also while it waits for output; limit 0
// reads nothing). The three "* daemon ... *" notices of a development tool's server are removed
// wherever they occur, then blanks, tabs and line breaks are trimmed from both ends; the result
// replaces *output (untouched on failure). Status 0 also when the limit cut the output short.
// A command still writing after the limit finds its output closed (SIGPIPE, as any Linux pipe).
[[nodiscard]] BRASSWICK_API DWORD RunCmdWithPipe(const CStringW& command, CStringW* output,
                                                 DWORD timeout);
// Starts the program file at `programPath` with no arguments and the caller's standard
// descriptors, and waits for it. A limit of 0 is refused with 87.
[[nodiscard]] BRASSWICK_API DWORD RunCmdFile(const CStringW& programPath, DWORD timeout);

// ---- system: processes, ports, name resolution -----------------------------------------------
// Snapshots of a changing system: a process may end, or a port change hands, right after the
// answer. Failure is told by a fixed value, never a status.

// The "none" value of the process lookups (all bits set, as on Windows).
constexpr DWORD BRASSWICK_NO_PROCESS = 0xFFFFFFFFu;

// The parent of `processId` (/proc/<id>/stat), or BRASSWICK_NO_PROCESS for no such process.
BRASSWICK_API DWORD GetParentProcessID(DWORD processId);
// The process that holds the socket of the first row of /proc/net/tcp (local IPv4 TCP, any
// state, the table's order) whose local port is `port` (host byte order, as written: 5037), or
// BRASSWICK_NO_PROCESS: no row, a port outside 0 to 65535, or no visible process holds the
// socket (another user's, or a connection waiting out its close).
BRASSWICK_API DWORD GetProcessIDofAppointedPort(std::int32_t port);
// SIGKILL to the parent of `processId` (unless the parent is the calling process), then to the
// process itself. Its own children are left alone. Reports nothing; an identifier that names no
// single process (0, BRASSWICK_NO_PROCESS, above INT_MAX) is never signalled.
BRASSWICK_API void TerminateProcessList(DWORD processId);
// The IPv4 address of `host` (wide text, converted with the thread's ANSI code page) in network
// byte order, its first octet lowest in memory: a dotted literal as inet_addr reads it, else the
// first IPv4 address getaddrinfo gives. 0xFFFFFFFF when it does not resolve; 0 for null.
BRASSWICK_API DWORD ResolvDNS(const char16_t* host);

// ---- system: A-law PCM to WAV ----------------------------------------------------------------
// Results of a_law_pcm_to_wav below 0.
constexpr std::int32_t WAV_ERROR_OPEN_INPUT = -1;      // the input cannot be opened for reading
constexpr std::int32_t WAV_ERROR_CREATE_OUTPUT = -2;   // the output cannot be created or replaced
constexpr std::int32_t WAV_ERROR_WRITE_HEADER = -3;    // the first header was not written whole
constexpr std::int32_t WAV_ERROR_REWRITE_HEADER = -4;  // the final header was not written whole
constexpr std::int32_t WAV_ERROR_TOO_LARGE = -5;       // more than 2147483647 sample bytes
constexpr std::int32_t WAV_ERROR_COPY_SAMPLES = -6;    // reading or writing the samples failed

// Writes `outputPath` as a 44-byte RIFF/WAVE header (linear PCM, mono, 8000 samples/s, 16 bits,
// byte rate 16000, block align 2) followed by the bytes of `inputPath` unchanged (no A-law
// expansion). Both paths are narrow ANSI-code-page text. Returns the number of sample bytes, or
// a WAV_ERROR_ value. The output appears only when complete (built beside it under a temporary
// name, then renamed over it): on any failure an existing output file is left as it was and no
// partial one is created. A null or empty path counts as one that cannot be opened.
[[nodiscard]] BRASSWICK_API std::int32_t a_law_pcm_to_wav(const char* inputPath,
                                                          const char* outputPath);

// ---- the library itself ----------------------------------------------------------------------
// The version of the libbrasswick.so that runs ("1.0"), which may be newer than the header a
// program was built with. A text of the library's, for as long as it is loaded.
BRASSWICK_API const char* GetBrasswickVersion();
