#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building, running and testing need on Debian 12 (run as root or with sudo).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config git python3
    libicu-dev libboost-regex-dev libcurl4-openssl-dev nlohmann-json3-dev nettle-dev ca-certificates openssl
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n xdg-utils
    qt6-tools-dev qt6-l10n-tools libvips-dev libjpeg62-turbo-dev libsqlite3-dev
    libgtest-dev libgmock-dev
    fonts-noto-cjk
    xvfb xauth x11-utils imagemagick desktop-file-utils openbox dbus-daemon
    sox xinetd nginx-light wget iproute2 procps psmisc time
    clang clang-format clang-tidy libclang-rt-14-dev
    gettext groff-base man-db bash-completion zsh
    dpkg-dev lintian appstream
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
