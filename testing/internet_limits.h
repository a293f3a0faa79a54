// SPDX-License-Identifier: MIT
#pragma once
// Test support for programs that use the internet client: short limits and owning pointers for
// connections and requests.

#include <gtest/gtest.h>

#include <memory>

#include "platform/internet/internet.h"

namespace testing_support {

// Limits short enough that the stall and silence cases end within seconds. Register with
// ::testing::AddGlobalTestEnvironment(new CShortInternetLimits).
class CShortInternetLimits : public ::testing::Environment {
  public:
    void SetUp() override { platform::SetInternetLimits({3000, 1}); }
    void TearDown() override { platform::SetInternetLimits({}); }
};

// Other limits for the life of the object, the earlier ones restored after.
class CScopedInternetLimits {
  public:
    explicit CScopedInternetLimits(const platform::InternetLimits& limits)
        : m_clsEarlier(platform::GetInternetLimits()) {
        platform::SetInternetLimits(limits);
    }
    ~CScopedInternetLimits() { platform::SetInternetLimits(m_clsEarlier); }
    CScopedInternetLimits(const CScopedInternetLimits&) = delete;
    CScopedInternetLimits& operator=(const CScopedInternetLimits&) = delete;

  private:
    platform::InternetLimits m_clsEarlier;
};

using platform::HttpConnectionPtr;
using platform::HttpFilePtr;

}  // namespace testing_support
