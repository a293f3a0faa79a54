#pragma once
// Test support: an environment setting set (or removed) for the life of an object, and removed
// when it goes.

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class CScopedSetting {
  public:
    // `value` none: the setting is removed meanwhile.
    CScopedSetting(const char* name, const std::optional<std::string>& value) : m_pName(name) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~CScopedSetting() { unsetenv(m_pName); }
    CScopedSetting(const CScopedSetting&) = delete;
    CScopedSetting& operator=(const CScopedSetting&) = delete;

  private:
    const char* m_pName;
};

}  // namespace testing_support
