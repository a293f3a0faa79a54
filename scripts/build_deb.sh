#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds this tree as a Debian 12 packager would (prefix /usr, the distribution's build flags,
# no RPATH, stripped) into the packages libbrasswick-platform1, libbrasswick1, libbrasswick-dev
# and quillmoth, then checks them with lintian: an error fails, warnings are shown.
# Usage: build_deb.sh [OUT_DIR]   (default build/deb; QUILLMOTH_JOBS sets the build's jobs)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/deb}" && cd "${1:-$here/build/deb}" && pwd)"
jobs="${QUILLMOTH_JOBS:-$(nproc)}"
version="$(sed -n 's/^project(Quillmoth VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
revision="$version-1"
arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
maintainer="Quillmoth developers <developers@quillmoth.org>"

# The distribution's flags: hardening, -ffile-prefix-map, -g (stripped off into nothing here).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$here" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" -DCMAKE_INSTALL_RPATH= -DQUILLMOTH_BUILD_TESTS=OFF \
    -DQUILLMOTH_ZSH_COMPLETION_DIR=share/zsh/vendor-completions >/dev/null
cmake --build "$out/build" -j "$jobs"
stage="$out/stage"
rm -rf "$stage" "$out/packages"
DESTDIR="$stage" cmake --install "$out/build" --strip >/dev/null
# Debian keeps the licence in each package's copyright file, and man pages compressed.
rm -rf "$stage/usr/share/doc"
find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

lib="usr/lib/$multiarch"
packages="$out/packages"
# Moves what the glob patterns (relative to the stage) name into package PACKAGE.
take() {  # PACKAGE PATTERN...
    local package="$1" pattern path
    shift
    for pattern in "$@"; do
        for path in $stage/$pattern; do
            [ -e "$path" ] || [ -L "$path" ] || { echo "build_deb.sh: nothing at $pattern" >&2; exit 1; }
            local relative="${path#"$stage"/}"
            mkdir -p "$packages/$package/$(dirname "$relative")"
            mv "$path" "$packages/$package/$relative"
        done
    done
}
take libbrasswick-platform1 "$lib/libbrasswick-platform.so.*" "$lib/brasswick"
take libbrasswick1 "$lib/libbrasswick.so.*"
take libbrasswick-dev "$lib/*.so" "$lib/pkgconfig" "$lib/cmake" usr/include
take quillmoth usr/bin usr/share
left="$(cd "$stage" && find . -type f -o -type l)"
if [ -n "$left" ]; then
    echo "build_deb.sh: the install left files in no package:" >&2
    echo "$left" >&2
    exit 1
fi

short_of() {
    case "$1" in
        libbrasswick-platform1) echo "Brasswick utility library - platform layer" ;;
        libbrasswick1) echo "Brasswick utility library" ;;
        libbrasswick-dev) echo "Brasswick utility library - development files" ;;
        quillmoth) echo "harvest pictures from four image-search engines" ;;
    esac
}
long_of() {
    case "$1" in
        libbrasswick-platform1)
            echo " The platform layer of the Brasswick library: strings, code pages, error codes,"
            echo " time, files, processes and sockets, and a plugin for the desktop's folder"
            echo " picker, tray balloons and bitmaps." ;;
        libbrasswick1)
            echo " Brasswick offers error objects and log files, text and encoding conversions,"
            echo " time, files and folders, shell helpers, commands, processes and ports, and WAV"
            echo " wrapping." ;;
        libbrasswick-dev)
            echo " The header brasswick.h, a pkg-config file and a CMake package for programs that"
            echo " link the Brasswick utility library." ;;
        quillmoth)
            echo " Quillmoth harvests pictures from the Baidu, Bing, Sogou and 360 image searches"
            echo " for a keyword, into a folder of its own per run and engine: a desktop dialog"
            echo " (quillmoth) and a command for terminals and scripts (quillmoth-cli) that builds"
            echo " picture sets from keyword lists, with manifests and resumable runs." ;;
    esac
}
section_of() {
    case "$1" in
        libbrasswick-dev) echo libdevel ;;
        quillmoth) echo graphics ;;
        *) echo libs ;;
    esac
}

# Every package's documentation: the licence as Debian writes it, and a changelog.
write_docs() {  # PACKAGE
    local doc="$packages/$1/usr/share/doc/$1"
    mkdir -p "$doc"
    {
        echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
        echo "Upstream-Name: Quillmoth"
        echo ""
        echo "Files: *"
        echo "Copyright: 2026 The Quillmoth developers"
        echo "License: Expat"
        sed -n '/^Permission/,$p' "$here/LICENSE" | sed 's/^$/./; s/^/ /'
    } >"$doc/copyright"
    {
        echo "$1 ($revision) unstable; urgency=medium"
        echo ""
        echo "  * Package of the upstream release $version."
        echo ""
        echo " -- $maintainer  $(date -R -u -d @"${SOURCE_DATE_EPOCH:-1798675200}")"
    } | gzip -9n >"$doc/changelog.Debian.gz"
}

# The packages the libraries belong to, for dpkg-shlibdeps.
write_shlibs() {  # PACKAGE SONAME-BASE
    mkdir -p "$packages/$1/DEBIAN"
    echo "$2 1 $1 (>= $version)" >"$packages/$1/DEBIAN/shlibs"
    echo "activate-noawait ldconfig" >"$packages/$1/DEBIAN/triggers"
}
write_shlibs libbrasswick-platform1 libbrasswick-platform
write_shlibs libbrasswick1 libbrasswick

# dpkg-shlibdeps reads debian/control of a source package; a minimal one serves.
shlibdeps_dir="$out/shlibdeps"
mkdir -p "$shlibdeps_dir/debian"
printf 'Source: quillmoth\n\nPackage: quillmoth\nArchitecture: any\n' >"$shlibdeps_dir/debian/control"
depends_of() {  # PACKAGE: the Depends of its ELF objects
    local objects
    mapfile -t objects < <(find "$packages/$1" -type f \( -name '*.so*' -o -perm -u+x \) \
        -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
    [ ${#objects[@]} -gt 0 ] || return 0
    (cd "$shlibdeps_dir" && dpkg-shlibdeps -O -x"$1" -S"$packages/libbrasswick-platform1" \
        -S"$packages/libbrasswick1" "${objects[@]}" 2>/dev/null) |
        sed -n 's/^shlibs:Depends=//p'
}

status=0
# -DCMAKE_INSTALL_RPATH= leaves no search path in any object: the system's folders serve.
while IFS= read -r -d '' object; do
    if head -c4 "$object" | grep -q ELF && readelf -d "$object" | grep -qE 'R(UN)?PATH'; then
        echo "build_deb.sh: ${object#"$packages"/} keeps an RPATH" >&2
        status=1
    fi
done < <(find "$packages" -type f -print0)
for package in libbrasswick-platform1 libbrasswick1 libbrasswick-dev quillmoth; do
    write_docs "$package"
    mkdir -p "$packages/$package/DEBIAN"
    depends="$(depends_of "$package")"
    case "$package" in
        libbrasswick-dev) depends="libbrasswick1 (= $revision), libbrasswick-platform1 (= $revision)" ;;
    esac
    {
        echo "Package: $package"
        echo "Version: $revision"
        echo "Architecture: $arch"
        echo "Maintainer: $maintainer"
        echo "Installed-Size: $(du -sk --exclude=DEBIAN "$packages/$package" | cut -f1)"
        [ -z "$depends" ] || echo "Depends: $depends"
        [ "$package" != libbrasswick1 ] && [ "$package" != libbrasswick-platform1 ] ||
            echo "Multi-Arch: same"
        echo "Section: $(section_of "$package")"
        echo "Priority: optional"
        echo "Homepage: https://quillmoth.org/"
        echo "Description: $(short_of "$package")"
        long_of "$package"
    } >"$packages/$package/DEBIAN/control"
    (cd "$packages/$package" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
    deb="$out/${package}_${revision}_$arch.deb"
    dpkg-deb --root-owner-group -Zxz --build "$packages/$package" "$deb" >/dev/null
    echo "build_deb.sh: $deb"
done

# Lintian judges the packages together, so that their dependencies on each other are seen.
# initial-upload-closes-no-bugs asks for the Debian archive's bug that announces a new package,
# which a package built outside the archive has none of.
lintian --fail-on error --display-level ">=warning" --suppress-tags initial-upload-closes-no-bugs \
    "$out"/*_"$revision"_"$arch".deb || status=1
exit $status
