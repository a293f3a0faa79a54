// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/sha256.h"

#include <nettle/sha2.h>

#include <fstream>
#include <vector>

namespace quillmoth {

// Computes SHA-256 through nettle, either piece by piece with CSha256 or over a whole file with
// DigestFile, which feeds a CSha256 in 64 KiB chunks. The nettle context lives in this struct, so
// the header needs no nettle include.
struct CSha256::State {
    sha256_ctx context;
};

CSha256::CSha256() : m_pState(std::make_unique<State>()) {
    sha256_init(&m_pState->context);
}

CSha256::~CSha256() = default;

void CSha256::Update(std::string_view bytes) {
    sha256_update(&m_pState->context, bytes.size(),
                  reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

Sha256Digest CSha256::Finish() {
    Sha256Digest digest{};
    sha256_digest(&m_pState->context, digest.size(), digest.data());  // also starts over
    return digest;
}

std::string Sha256Hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first: 0xAF gives 'a', then 'f'.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::optional<FileDigest> DigestFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    CSha256 sha256;
    FileDigest digest;
    std::vector<char> chunk(64 * 1024);
    // The last read usually comes up short and ends the loop, but its bytes still count, so gcount
    // is used before the stream is tested again.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        sha256.Update(std::string_view(chunk.data(), got));
        digest.bytes += got;
    }
    // Reaching the end sets the fail bit too, so only bad() tells an error apart.
    if (in.bad()) {
        return std::nullopt;  // a folder, or a read that failed
    }
    digest.sha256 = sha256.Finish();
    return digest;
}

}  // namespace quillmoth
