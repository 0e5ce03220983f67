#!/usr/bin/env bash
# Installs vxbutton from BUILD into a temporary prefix and builds a consumer project against it,
# once through its CMake package and once through pkg-config; runs both offscreen.
# The consumer is built with the compiler of BUILD; LINK-FLAGS are what linking a library of a
# checked (sanitizer) build needs, empty otherwise.
# Usage: consumer_test.sh BUILD SOURCE COMPILER LINK-FLAGS
set -euo pipefail
build=$1
consumer=$2/tests/package/consumer
cxx=$3
linkflags=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
export QT_QPA_PLATFORM=offscreen

cmake --install "$build" --prefix "$prefix" --component vxbutton >/dev/null

# Only the public headers, under include/vxbutton/.
expected="ControlSite.h
ParentSite.h
PictureFile.h
PropertyBag.h
PropertyError.h
VxButton.h
paint/ButtonProperties.h
paint/ButtonState.h
paint/Colors.h
paint/Picture.h
paint/Rect.h
styles/ButtonStyle.h"
installed=$(cd "$prefix/include/vxbutton" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
    echo "installed headers differ from the public ones:"
    diff <(echo "$expected") <(echo "$installed") || true
    exit 1
fi

# The tests reach the control's internals through the private header, never an installed one.
if grep -rnE '\btest::|namespace test\b' "$prefix/include/vxbutton"; then
    echo "an installed header names the tests' namespace (a friend for the tests?)"
    exit 1
fi

cmake -S "$consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXE_LINKER_FLAGS="$linkflags" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
cmake --build "$work/cmake" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
"$work/cmake/consumer"

# The version file: a later major version is refused, with CMake naming the version found.
if cmake -S "$consumer" -B "$work/cmake2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DVXBUTTON_VERSION=2.0 >"$work/log" 2>&1; then
    echo "find_package(VxButton 2.0) succeeded against version $(grep -o 'PACKAGE_VERSION "[^"]*"' \
        "$prefix"/lib*/cmake/VxButton/VxButtonConfigVersion.cmake)"
    exit 1
fi
grep -q 'VxButtonConfig.cmake, version: 1\.' "$work/log" || { cat "$work/log"; exit 1; }

pcdir=$(dirname "$(find "$prefix" -name vxbutton.pc)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs vxbutton)
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 -fPIC "$consumer/main.cpp" -o "$work/pkgconfig-consumer" $flags $linkflags
"$work/pkgconfig-consumer"
echo "consumer: CMake package and pkg-config both build and paint"
