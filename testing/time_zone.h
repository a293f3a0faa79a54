// SPDX-License-Identifier: MIT
#pragma once
// Test support for the time stand-ins and the time family: CScopedTimeZone sets TZ (and re-reads
// it) for its lifetime and restores the zone the test program started under when it goes;
// SystemTimeFields builds a calendar record.

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/time_class.h"

namespace testing_support {

inline SYSTEMTIME SystemTimeFields(int year, int month, int day, int hour, int minute, int second,
                                   int milliseconds = 0, int dayOfWeek = 0) {
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDayOfWeek = static_cast<WORD>(dayOfWeek);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    fields.wSecond = static_cast<WORD>(second);
    fields.wMilliseconds = static_cast<WORD>(milliseconds);
    return fields;
}

class CScopedTimeZone {
  public:
    explicit CScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_bHadZone = old != nullptr;
        m_strOld = m_bHadZone ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CScopedTimeZone() {
        if (m_bHadZone) {
            setenv("TZ", m_strOld.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

  private:
    bool m_bHadZone = false;
    std::string m_strOld;
};

}  // namespace testing_support
