// SPDX-License-Identifier: MIT
#pragma once
// SHA-256 of byte streams and files (nettle's), by which a run knows a picture it already has.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A digest fed piece by piece. Not shared between threads.
class CSha256 {
  public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Update(std::string_view bytes);
    // The digest of everything fed since construction or the last Finish; the object then
    // starts over.
    [[nodiscard]] Sha256Digest Finish();

  private:
    struct State;
    std::unique_ptr<State> m_pState;
};

// The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
[[nodiscard]] std::string Sha256Hex(const Sha256Digest& digest);

struct FileDigest {
    std::uint64_t bytes = 0;
    Sha256Digest sha256{};
};

// The length and digest of `file`, read once to its end; none when it cannot be opened or a
// read fails.
[[nodiscard]] std::optional<FileDigest> DigestFile(const std::filesystem::path& file);

}  // namespace quillmoth
