// SPDX-License-Identifier: MIT
#pragma once
// CFileDescriptor: owns one POSIX file descriptor and closes it when it goes (RAII for the
// descriptors the process stand-ins open). Move-only; -1 is "none".

#include <unistd.h>

#include <utility>

namespace platform {

class CFileDescriptor {
  public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : m_hFd(fd) {}
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_hFd(std::exchange(other.m_hFd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_hFd, -1));
        }
        return *this;
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor() { Reset(); }

    int Get() const { return m_hFd; }
    bool IsValid() const { return m_hFd >= 0; }
    // Gives up ownership without closing.
    [[nodiscard]] int Release() { return std::exchange(m_hFd, -1); }
    void Reset(int fd = -1) {
        if (m_hFd >= 0) {
            ::close(m_hFd);
        }
        m_hFd = fd;
    }

  private:
    int m_hFd = -1;
};

}  // namespace platform
