// SPDX-License-Identifier: MIT
#pragma once
// The diagnostic lines of the log writers, shared by RecordLog and RecordLog_Detail.

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace brasswick_internal {

// The system text of `status` as the log writers quote it ("" when the code has none).
CStringW ReasonText(DWORD status);

// Shows "<step> ... 【path】 ..., 原因是：<reason> 位于 <function>" for a failing file step.
void ShowFileStepFailure(const char16_t* format, const CStringW& path, DWORD status,
                         const char16_t* function);

}  // namespace brasswick_internal
