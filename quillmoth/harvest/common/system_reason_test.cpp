// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/common/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/win_error.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

// Every reason is a sentence of its own: never a bare code, never the half of one.
TEST(SystemReason, EveryReasonIsAWholeSentence) {
    struct Row {
        const char* name;
        std::error_code error;
        const char* reason;
    };
    const Row rows[] = {
        {"a link not followed", std::error_code(ELOOP, std::generic_category()),
         "系统无法解析文件名。"},
        {"a full disk", std::error_code(ENOSPC, std::generic_category()), "磁盘空间不足。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(U8(quillmoth::SystemReasonText(row.error)), row.reason);
    }
    EXPECT_EQ(U8(quillmoth::SystemReasonText(DWORD{77777})),
              "系统报告了错误（错误代码 77777），但没有说明。");
}

}  // namespace
