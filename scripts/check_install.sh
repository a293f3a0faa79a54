#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a temporary prefix and builds and runs two programs of somebody else's
# against it: one through pkg-config, one through find_package(Brasswick). Nothing of the
# source tree is on their include or library paths.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
consumers="$here/testing/install_consumers"
libdir="$(dirname "$(find "$prefix" -name brasswick.pc)")/.."
export LD_LIBRARY_PATH="$libdir" TZ=UTC

# Builds the consumer through the pkg-config file below $libdir as PROGRAM, and runs it.
pkg_config_consumer() (  # PROGRAM
    export PKG_CONFIG_PATH="$libdir/pkgconfig"
    pkg-config --exists brasswick
    # shellcheck disable=SC2046  # the flags are several words on purpose
    c++ $(pkg-config --cflags brasswick) "$consumers/consumer.cpp" -o "$1" \
        $(pkg-config --libs brasswick)
    "$1"
)

echo "install check: pkg-config"
pkg_config_consumer "$work/pkg_config_consumer"

echo "install check: find_package"
cmake -S "$consumers/find_package" -B "$work/find_package" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find_package" >/dev/null
"$work/find_package/brasswick_consumer"

# What a user reaches after the install: the man pages, the completions, the private plugin
# folder, the English catalog, and the program itself.
echo "install check: man pages, completions, plugin folder, catalog"
for page in quillmoth-cli quillmoth; do
    [ "$page" = quillmoth ] && [ ! -x "$prefix/bin/quillmoth" ] && continue
    text="$(MANPATH="$prefix/share/man" MANWIDTH=80 man -P cat "$page" 2>/dev/null || true)"
    [[ "$text" == *"EXIT STATUS"* || "$page" == quillmoth ]] && [[ "$text" == *NAME* ]] ||
        { echo "check_install.sh: man $page finds no page below $prefix" >&2; exit 1; }
done
for file in share/bash-completion/completions/quillmoth-cli share/zsh/site-functions/_quillmoth-cli \
    share/locale/en/LC_MESSAGES/quillmoth-cli.mo; do
    [ -f "$prefix/$file" ] || { echo "check_install.sh: $file is not installed" >&2; exit 1; }
done
if [ -n "$(find "$libdir" -maxdepth 1 -name 'libbrasswick-shell.so*')" ]; then
    echo "check_install.sh: the shell plugin is in the public library folder" >&2
    exit 1
fi
usage="$(LC_ALL= LC_MESSAGES= LANG=en_US.UTF-8 "$prefix/bin/quillmoth-cli" --help)"
[[ "$usage" == "Usage: quillmoth-cli "* ]] ||
    { echo "check_install.sh: the installed quillmoth-cli finds no English catalog" >&2; exit 1; }

# A moved installation still works: every path of the package is relative to its place.
mv "$prefix" "$work/moved"
libdir="${libdir/$prefix/$work/moved}"
export LD_LIBRARY_PATH="$libdir"
echo "install check: pkg-config after moving the installation"
pkg_config_consumer "$work/moved_consumer"
