#include "platform/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win_error.h"

namespace {

constexpr char kDefaultAnsi[] = "gb18030";

struct AnsiSetting {
    std::string name;  // ICU name, or "UTF-8"
    UINT number = 0;
};

std::mutex g_settingMutex;
AnsiSetting g_setting;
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
    if (end != value && *end == 0) {
        if (number == CP_UTF8) {
            return {"UTF-8", CP_UTF8};
        }
        if (number == 54936) {
            return setting;
        }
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
    std::lock_guard lock(g_settingMutex);
    return g_setting;
}

struct ConverterCloser {
    void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};

// Each thread keeps its own open converter: opening one costs more than converting a line.
struct ThreadConverter {
    std::unique_ptr<UConverter, ConverterCloser> cnv;
    unsigned generation = ~0u;
    bool utf8 = false;
};

thread_local ThreadConverter t_ansi;

// The converter for the ANSI code page, or null when the code page is UTF-8 (utf8 set).
UConverter* AnsiConverter(bool& utf8) {
    LoadOnce();
    const unsigned generation = g_generation.load(std::memory_order_acquire);
    if (t_ansi.generation != generation) {
        const AnsiSetting setting = CurrentSetting();
        t_ansi.cnv.reset();
        t_ansi.utf8 = setting.number == CP_UTF8;
        if (!t_ansi.utf8) {
            UErrorCode status = U_ZERO_ERROR;
            t_ansi.cnv.reset(ucnv_open(setting.name.c_str(), &status));
            if (U_FAILURE(status)) {
                t_ansi.cnv.reset();
                return nullptr;
            }
            status = U_ZERO_ERROR;
            ucnv_setSubstChars(t_ansi.cnv.get(), "?", 1, &status);
            ucnv_setToUCallBack(t_ansi.cnv.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                                nullptr, &status);
        }
        t_ansi.generation = generation;
    }
    utf8 = t_ansi.utf8;
    return t_ansi.cnv.get();
}

enum class Target { Utf8, Ansi, Unknown };

Target TargetOf(UINT codePage) {
    if (codePage == CP_UTF8) {
        return Target::Utf8;
    }
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP) {
        return Target::Ansi;
    }
    return Target::Unknown;
}

int Fail(DWORD code) {
    SetLastError(code);
    return 0;
}

// Turns an ICU outcome into the Windows one. `length` is what ICU reports as needed.
int Finish(UErrorCode status, int32_t length, int capacity) {
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        return capacity == 0 ? static_cast<int>(length) : Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (U_FAILURE(status)) {
        return Fail(status == U_MEMORY_ALLOCATION_ERROR ? ERROR_OUTOFMEMORY
                                                        : ERROR_NO_UNICODE_TRANSLATION);
    }
    return static_cast<int>(length);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* source, int sourceLength,
                        char16_t* destination, int capacity) {
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (destination == nullptr && capacity != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    Target target = TargetOf(codePage);
    UConverter* cnv = nullptr;
    if (target == Target::Ansi) {
        bool utf8 = false;
        cnv = AnsiConverter(utf8);
        if (utf8) {
            target = Target::Utf8;
        } else if (cnv == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
    } else if (target == Target::Unknown) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int32_t length =
        sourceLength == -1 ? static_cast<int32_t>(std::strlen(source) + 1) : sourceLength;
    UChar* out = capacity == 0 ? nullptr : reinterpret_cast<UChar*>(destination);
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = 0;
    if (target == Target::Utf8) {
        u_strFromUTF8WithSub(out, capacity, &produced, source, length, 0xFFFD, nullptr, &status);
    } else {
        produced = ucnv_toUChars(cnv, out, capacity, source, length, &status);
    }
    if (status == U_STRING_NOT_TERMINATED_WARNING) {
        status = U_ZERO_ERROR;
    }
    return Finish(status, produced, capacity);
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
    Target target = TargetOf(codePage);
    UConverter* cnv = nullptr;
    if (target == Target::Ansi) {
        bool utf8 = false;
        cnv = AnsiConverter(utf8);
        if (utf8) {
            target = Target::Utf8;
        } else if (cnv == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
    } else if (target == Target::Unknown) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int32_t length =
        sourceLength == -1 ? static_cast<int32_t>(std::char_traits<char16_t>::length(source) + 1)
                           : sourceLength;
    const UChar* in = reinterpret_cast<const UChar*>(source);
    char* out = capacity == 0 ? nullptr : destination;
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = 0;
    if (target == Target::Utf8) {
        u_strToUTF8WithSub(out, capacity, &produced, in, length, 0xFFFD, nullptr, &status);
    } else {
        produced = ucnv_fromUChars(cnv, out, capacity, in, length, &status);
    }
    if (status == U_STRING_NOT_TERMINATED_WARNING) {
        status = U_ZERO_ERROR;
    }
    return Finish(status, produced, capacity);
}

UINT GetACP() {
    return CurrentSetting().number;
}

const char* AnsiCodePageName() {
    thread_local std::string name;
    name = CurrentSetting().name;
    return name.c_str();
}

void ReloadAnsiCodePage() {
    LoadOnce();
    {
        std::lock_guard lock(g_settingMutex);
        g_setting = ReadSetting();
    }
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}
