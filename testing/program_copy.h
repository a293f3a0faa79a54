// SPDX-License-Identifier: MIT
#pragma once
// Test support: a program of the build run by another user (a test that needs one unprivileged
// runs it as "nobody"), who may not be able to enter the build tree at all, as when the
// checkout lies in /root or in a folder of mktemp -d.

#include <filesystem>
#include <string>

namespace testing_support {

// Whether every folder from the root down to `folder` can be entered by any user.
bool EveryoneCanReach(const std::filesystem::path& folder);

// Copies `program` into `folder`/bin and the shared libraries it loads from outside the
// system's folders (/lib, /usr, ...) into `folder`/lib, where the program's own search path
// ($ORIGIN/../lib) finds them, all readable by everyone. The copy's path, or "" with the
// reason in *why (`folder` out of other users' reach among them).
std::string CopyForEveryone(const std::filesystem::path& program,
                            const std::filesystem::path& folder, std::string* why);

}  // namespace testing_support
