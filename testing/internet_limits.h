#pragma once
// Test support for programs that use the internet client: short limits and owning pointers for
// connections and requests.

#include <gtest/gtest.h>

#include <memory>

#include "platform/internet.h"

namespace testing_support {

// Limits short enough that the stall and silence cases end within seconds. Register with
// ::testing::AddGlobalTestEnvironment(new CShortInternetLimits).
class CShortInternetLimits : public ::testing::Environment {
  public:
    void SetUp() override { SetInternetLimits({3000, 1}); }
    void TearDown() override { SetInternetLimits({}); }
};

// Other limits for the life of the object, the earlier ones restored after.
class CScopedInternetLimits {
  public:
    explicit CScopedInternetLimits(const InternetLimits& limits)
        : m_clsEarlier(GetInternetLimits()) {
        SetInternetLimits(limits);
    }
    ~CScopedInternetLimits() { SetInternetLimits(m_clsEarlier); }
    CScopedInternetLimits(const CScopedInternetLimits&) = delete;
    CScopedInternetLimits& operator=(const CScopedInternetLimits&) = delete;

  private:
    InternetLimits m_clsEarlier;
};

struct HttpConnectionCloser {
    void operator()(CHttpConnection* connection) const {
        connection->Close();
        delete connection;
    }
};
struct HttpFileCloser {
    void operator()(CHttpFile* file) const {
        file->Close();
        delete file;
    }
};
using HttpConnectionPtr = std::unique_ptr<CHttpConnection, HttpConnectionCloser>;
using HttpFilePtr = std::unique_ptr<CHttpFile, HttpFileCloser>;

}  // namespace testing_support
