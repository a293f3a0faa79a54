// SPDX-License-Identifier: MIT
#pragma once
// Test support: an environment variable set (or removed) for the life of an object.

#include <stdlib.h>

#include <optional>
#include <string>

namespace testing_support {

// Sets `name` to `value` (removes it for null) and restores the earlier state at the end.
class CEnvironmentOverride {
  public:
    CEnvironmentOverride(const char* name, const char* value) : m_strName(name) {
        const char* old = getenv(name);
        m_bHad = old != nullptr;
        m_strOld = m_bHad ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // The same with none for removal.
    CEnvironmentOverride(const char* name, const std::optional<std::string>& value)
        : CEnvironmentOverride(name, value ? value->c_str() : nullptr) {}
    ~CEnvironmentOverride() {
        if (m_bHad) {
            setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        } else {
            unsetenv(m_strName.c_str());
        }
    }
    CEnvironmentOverride(const CEnvironmentOverride&) = delete;
    CEnvironmentOverride& operator=(const CEnvironmentOverride&) = delete;

  private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHad = false;
};

}  // namespace testing_support
