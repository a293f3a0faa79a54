// SPDX-License-Identifier: MIT
#include "platform/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_error.h"

namespace platform {

namespace {

// Converts text between UTF-16 and either UTF-8 or one configurable ANSI code page, through ICU
// converters. The setting comes from the environment on first need and is kept under a mutex; a
// generation counter tells threads when it has been replaced. Converters carry state between
// calls, so threads hold their own and reopen the ANSI one when their recorded generation is out
// of date. The public conversions check their arguments, pick a converter, treat the source as one
// complete text, and turn ICU's status into a last error and a result of 0.
constexpr char kDefaultAnsi[] = "gb18030";

struct AnsiSetting {
    std::string name;  // ICU name, or "UTF-8"
    // Stays 0 where ReadSetting finds no Windows number for the converter. AnsiConverter
    // recognises UTF-8 by this field, not by the name.
    UINT number = 0;
};

std::mutex g_settingMutex;
AnsiSetting g_setting;
// Goes up by one per reload, so a thread can tell from one atomic load, without the mutex, whether
// its converter is still current.
std::atomic<unsigned> g_generation{0};
std::once_flag g_loaded;

bool ConverterExists(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &status);
    if (cnv != nullptr) {
        ucnv_close(cnv);
    }
    return cnv != nullptr && U_SUCCESS(status);
}

AnsiSetting ReadSetting() {
    const char* value = std::getenv("BRASSWICK_ANSI_CODEPAGE");
    AnsiSetting setting{kDefaultAnsi, 54936};
    if (value == nullptr || *value == 0) {
        return setting;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(value, &end, 10);
    // Digits up to the terminator make a number: "936" goes this way, while "windows-936" is tried
    // as a converter name further down.
    if (end != value && *end == 0) {
        if (number == CP_UTF8) {
            return {"UTF-8", CP_UTF8};
        }
        if (number == 54936) {
            return setting;
        }
        // The first spelling ICU can open wins, so 936 becomes "windows-936" where ICU has it, and
        // the other two are fallbacks. A number that fits none of them ends in the GB18030
        // default.
        for (const std::string& candidate :
             {"windows-" + std::to_string(number), "cp" + std::to_string(number),
              "ibm-" + std::to_string(number)}) {
            if (ConverterExists(candidate.c_str())) {
                return {candidate, static_cast<UINT>(number)};
            }
        }
        return setting;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(value, &status);
    if (cnv == nullptr || U_FAILURE(status)) {
        return setting;
    }
    // Copied before the close, because the name belongs to the converter. It is ICU's canonical
    // name, so an alias such as "utf8" is still recognised as UTF-8 and gets the number 65001.
    const std::string name = ucnv_getName(cnv, &status);
    ucnv_close(cnv);
    if (name == "UTF-8") {
        return {"UTF-8", CP_UTF8};
    }
    // The Windows number, where the converter has one: "windows-936-2000" is 936.
    UINT windowsNumber = 0;
    if (name.rfind("gb18030", 0) == 0) {
        windowsNumber = 54936;
    } else if (name.rfind("windows-", 0) == 0) {
        windowsNumber = static_cast<UINT>(std::strtoul(name.c_str() + 8, nullptr, 10));
    }
    // The name stays as it was spelled in the setting; just the number is derived from the
    // canonical name.
    return {value, windowsNumber};
}

void LoadOnce() {
    std::call_once(g_loaded, [] {
        std::lock_guard lock(g_settingMutex);
        g_setting = ReadSetting();
    });
}

AnsiSetting CurrentSetting() {
    LoadOnce();
    // The caller gets a copy made under the lock, so a reload on another thread cannot change the
    // string while it is in use.
    std::lock_guard lock(g_settingMutex);
    return g_setting;
}

struct ConverterCloser {
    void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};

// Each thread keeps its own open converter: opening one costs more than converting a line.
struct ThreadConverter {
    std::unique_ptr<UConverter, ConverterCloser> cnv;
    // Differs from the counter's starting value of 0, which makes a thread's first use open its
    // converter.
    unsigned generation = ~0u;
    bool utf8 = false;
    bool asciiIdentity = false;  // U+0000 to U+007F come out as the same single bytes
};

thread_local ThreadConverter t_ansi;

// ICU's own substitution skips the default-ignorable characters a code page lacks (U+200B,
// U+FEFF, U+2060, variation selectors, ...); Windows replaces them like every other unmappable
// character, so a text of nothing else still converts, to "?".
void SubstituteEveryUnmappable(const void* /*context*/, UConverterFromUnicodeArgs* args,
                               const UChar* /*units*/, int32_t /*length*/, UChar32 /*codePoint*/,
                               UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return;  // reset, close or clone: nothing to write
    }
    *status = U_ZERO_ERROR;
    // ICU enters the callback with the conversion error already in status, and this call writes
    // nothing while status holds a failure; hence the clearing first.
    ucnv_cbFromUWriteSub(args, 0, status);
}

UConverter* OpenConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucnv_setSubstChars(cnv, "?", 1, &status);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv, SubstituteEveryUnmappable, nullptr, nullptr, nullptr, &status);
    return cnv;
}

UConverter* Utf8Converter() {
    thread_local std::unique_ptr<UConverter, ConverterCloser> cnv;
    if (!cnv) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU's default callbacks are enough here: UTF-8 can encode U+200B and its like, so they
        // are not dropped, and a lone surrogate comes out as U+FFFD, the bytes EF BF BD.
        cnv.reset(ucnv_open("UTF-8", &status));
        if (U_FAILURE(status)) {
            cnv.reset();
        }
    }
    return cnv.get();
}

// Converts U+0000 to U+007F in one go and compares the bytes with the input. An EBCDIC page such
// as ibm-037 fails this, which stops Utf8ToAnsi from copying ASCII straight through.
bool KeepsAscii(UConverter* cnv) {
    if (cnv == nullptr) {
        return false;
    }
    UChar ascii[128];
    char bytes[256];
    for (int i = 0; i < 128; ++i) {
        ascii[i] = static_cast<UChar>(i);
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv, bytes, sizeof bytes, ascii, 128, &status);
    if (U_FAILURE(status) || n != 128) {
        return false;
    }
    for (int i = 0; i < 128; ++i) {
        if (bytes[i] != static_cast<char>(i)) {
            return false;
        }
    }
    return true;
}

// The converter for the ANSI code page (the UTF-8 one when the code page is UTF-8).
UConverter* AnsiConverter() {
    LoadOnce();
    // Has to be read before the setting. If a reload slips in between, the new setting is recorded
    // under the old generation and the converter is merely opened once more next time; the other
    // order could mark an outdated converter as current.
    const unsigned generation = g_generation.load(std::memory_order_acquire);
    if (t_ansi.generation != generation) {
        const AnsiSetting setting = CurrentSetting();
        t_ansi.utf8 = setting.number == CP_UTF8;
        t_ansi.cnv.reset(t_ansi.utf8 ? nullptr : OpenConverter(setting.name.c_str()));
        t_ansi.asciiIdentity = t_ansi.utf8 || KeepsAscii(t_ansi.cnv.get());
        t_ansi.generation = generation;
    }
    return t_ansi.utf8 ? Utf8Converter() : t_ansi.cnv.get();
}

UConverter* ConverterFor(UINT codePage) {
    if (codePage == CP_UTF8) {
        return Utf8Converter();
    }
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP) {
        return AnsiConverter();
    }
    // Other numbers are refused, even 936 while that is the ANSI code page. Callers turn the null
    // into ERROR_INVALID_PARAMETER.
    return nullptr;
}

int Fail(DWORD code) {
    SetLastError(code);
    return 0;
}

DWORD ErrorOf(UErrorCode status) {
    switch (status) {
        case U_BUFFER_OVERFLOW_ERROR:
            return ERROR_INSUFFICIENT_BUFFER;
        case U_MEMORY_ALLOCATION_ERROR:
            return ERROR_OUTOFMEMORY;
        case U_INDEX_OUTOFBOUNDS_ERROR:
        case U_ILLEGAL_ARGUMENT_ERROR:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_NO_UNICODE_TRANSLATION;
    }
}

int Finish(std::ptrdiff_t produced) {
    // Pointer differences are wider than the int result, so too large a count becomes a failure
    // instead of wrapping.
    if (produced > INT32_MAX) {
        return Fail(ERROR_ARITHMETIC_OVERFLOW);
    }
    return static_cast<int>(produced);
}

}  // namespace

// The streaming calls write exactly the converted units and never add a terminator, which a
// counted conversion must not do.
int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* source, int sourceLength,
                        char16_t* destination, int capacity) {
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (destination == nullptr && capacity != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    UConverter* cnv = ConverterFor(codePage);
    if (cnv == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::size_t length =
        sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    UErrorCode status = U_ZERO_ERROR;
    if (capacity == 0) {
        // With no room at all, ICU returns the full length and reports U_BUFFER_OVERFLOW_ERROR, so
        // that status means a successful measurement here.
        const int32_t needed =
            ucnv_toUChars(cnv, nullptr, 0, source, static_cast<int32_t>(length), &status);
        return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? Finish(needed)
                                                                      : Fail(ErrorOf(status));
    }
    // The converter is reused by later calls on this thread; state left by an earlier text must
    // not leak into this one.
    ucnv_resetToUnicode(cnv);
    UChar* target = reinterpret_cast<UChar*>(destination);
    const char* in = source;
    // The TRUE is ICU's flush flag: the source ends here, so a sequence cut off at the end is
    // handled as malformed instead of being held back for a next call.
    ucnv_toUnicode(cnv, &target, target + capacity, &in, source + length, nullptr, TRUE, &status);
    if (U_FAILURE(status)) {
        // After an overflow the converter still holds units that did not fit; the reset drops
        // them.
        ucnv_resetToUnicode(cnv);
        return Fail(ErrorOf(status));
    }
    return Finish(target - reinterpret_cast<UChar*>(destination));
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const char16_t* source, int sourceLength,
                        char* destination, int capacity, const char* defaultChar,
                        BOOL* usedDefault) {
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (destination == nullptr && capacity != 0) || defaultChar != nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (usedDefault != nullptr) {
        *usedDefault = FALSE;
    }
    UConverter* cnv = ConverterFor(codePage);
    if (cnv == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::size_t length = sourceLength == -1 ? std::char_traits<char16_t>::length(source) + 1
                                                  : static_cast<std::size_t>(sourceLength);
    const UChar* in = reinterpret_cast<const UChar*>(source);
    UErrorCode status = U_ZERO_ERROR;
    if (capacity == 0) {
        const int32_t needed =
            ucnv_fromUChars(cnv, nullptr, 0, in, static_cast<int32_t>(length), &status);
        return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? Finish(needed)
                                                                      : Fail(ErrorOf(status));
    }
    ucnv_resetFromUnicode(cnv);
    char* target = destination;
    ucnv_fromUnicode(cnv, &target, destination + capacity, &in, in + length, nullptr, TRUE,
                     &status);
    if (U_FAILURE(status)) {
        ucnv_resetFromUnicode(cnv);
        return Fail(ErrorOf(status));
    }
    return Finish(target - destination);
}

// Alternates between copying an ASCII run and converting the non-ASCII run after it through
// UTF-16. With GB18030, 61 E6 A0 91 62 goes out as 61, then CA F7 by way of one UTF-16 unit, then
// 62, and the result is 4.
int Utf8ToAnsi(const char* source, int sourceLength, char* destination, int capacity) {
    if (source == nullptr || sourceLength <= 0 || destination == nullptr || capacity <= 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    UConverter* ansi = AnsiConverter();
    UConverter* utf8 = Utf8Converter();
    if (ansi == nullptr || utf8 == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    thread_local std::vector<UChar> scratch;
    const auto* p = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* const end = p + sourceLength;
    char* out = destination;
    char* const outEnd = destination + capacity;
    // Valid only after AnsiConverter() above, which brings t_ansi up to date with the current
    // setting.
    const bool asciiIdentity = t_ansi.asciiIdentity;
    while (p < end) {
        // ASCII goes through unchanged where the code page keeps it; only the rest is converted,
        // in runs that end at an ASCII byte (which can never continue a UTF-8 sequence).
        const unsigned char* runEnd = p;
        if (asciiIdentity) {
            while (runEnd < end && *runEnd < 0x80) {
                ++runEnd;
            }
            const auto ascii = static_cast<std::size_t>(runEnd - p);
            // The ASCII run is copied whole or not at all, but output of earlier runs stays in the
            // destination on failure.
            if (ascii > static_cast<std::size_t>(outEnd - out)) {
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(out, p, ascii);
            out += ascii;
            p = runEnd;
            while (runEnd < end && *runEnd >= 0x80) {
                ++runEnd;
            }
        } else {
            runEnd = end;
        }
        // Reached when the text ends in ASCII: nothing is left to convert, p equals end and the
        // loop stops.
        if (p == runEnd) {
            continue;
        }
        const auto runBytes = static_cast<std::size_t>(runEnd - p);
        // One unit per byte is enough: a three-byte sequence gives one unit, a four-byte one gives
        // two, and a malformed byte gives at most one U+FFFD.
        if (scratch.size() < runBytes) {
            scratch.resize(runBytes);
        }
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(utf8);
        UChar* wide = scratch.data();
        const char* in = reinterpret_cast<const char*>(p);
        ucnv_toUnicode(utf8, &wide, scratch.data() + scratch.size(), &in,
                       reinterpret_cast<const char*>(runEnd), nullptr, TRUE, &status);
        if (U_FAILURE(status)) {
            return Fail(ErrorOf(status));
        }
        // When the ANSI code page is UTF-8, ansi and utf8 are the same converter. That works
        // because ICU keeps separate state for the two directions.
        ucnv_resetFromUnicode(ansi);
        const UChar* units = scratch.data();
        ucnv_fromUnicode(ansi, &out, outEnd, &units, wide, nullptr, TRUE, &status);
        if (U_FAILURE(status)) {
            ucnv_resetFromUnicode(ansi);
            return Fail(ErrorOf(status));
        }
        p = runEnd;
    }
    return Finish(out - destination);
}

UINT GetACP() {
    return CurrentSetting().number;
}

const char* AnsiCodePageName() {
    thread_local std::string name;
    // The returned pointer refers to this thread's own string, so it holds until the same thread
    // calls again.
    name = CurrentSetting().name;
    return name.c_str();
}

void ReloadAnsiCodePage() {
    // Uses up the one-time load first; otherwise a later first use would run it and read the
    // setting a second time.
    LoadOnce();
    {
        std::lock_guard lock(g_settingMutex);
        g_setting = ReadSetting();
    }
    // Raised after the new setting is stored, so a thread that sees the new generation also finds
    // the new setting.
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace platform
