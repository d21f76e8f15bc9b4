#!/usr/bin/env bash
# Builds Dear ImGui from Debian's source package, static, with 32-bit characters
# (IMGUI_USE_WCHAR32: Debian's libimgui.a has 16-bit ones, which turn every character beyond
# U+FFFF into U+FFFD), once per compiler and version, into a cache outside the clone:
#   ${LARKVANE_IMGUI_CACHE:-$HOME/.cache/larkvane-imgui}/<key>/prefix/{include/imgui,lib}
# The library is what Debian's libimgui.a holds for this program: the core, the C++ string
# helpers and the OpenGL 2 back end, against stb's own truetype and rect-pack (<stb/...>).
# Usage: scripts/imgui-deps.sh [linux|windows]
#   windows: built with mingw-w64 against the stb headers in $LARKVANE_WINDOWS_PREFIX
#   (scripts/windows-deps.sh).
# Prints the prefix on standard output; progress goes to standard error. The build is done once
# its stamp exists, so an interrupted build is rebuilt from clean at the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

target=${1:-linux}
case $target in
    linux) cxx=g++; ar=ar; stb_include=/usr/include ;;
    windows)
        cxx=x86_64-w64-mingw32-g++-posix; ar=x86_64-w64-mingw32-ar
        stb_include=${LARKVANE_WINDOWS_PREFIX:?the Windows build needs LARKVANE_WINDOWS_PREFIX}/include ;;
    *) echo "usage: $0 [linux|windows]" >&2; exit 2 ;;
esac
cache=${LARKVANE_IMGUI_CACHE:-$HOME/.cache/larkvane-imgui}
# Bump the recipe number when a build step below changes, so old caches are not reused.
recipe=1
key="$target-$(basename "$cxx")$($cxx -dumpversion)-imgui1.86-wchar32-r$recipe"
dir=$cache/$key
prefix=$dir/prefix
apt_dir=$cache/apt
jobs=${LARKVANE_JOBS:-2}

say() { echo "imgui-deps: $*" >&2; }

mkdir -p "$cache"
# Builds started side by side (setup, a configure) wait for each other instead of both building.
exec 9>"$cache/$key.lock"
flock 9
if [[ -f $dir/stamp ]]; then
    echo "$prefix"
    exit 0
fi

# apt_private and fetch: Debian sources through a private apt configuration.
. "$root/scripts/debian-source.sh"

build() {
    fetch imgui 1.86
    local b=$dir/build f
    mkdir -p "$b" "$prefix/include/imgui/backends" "$prefix/lib"
    local files=(imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
                 misc/cpp/imgui_stdlib.cpp backends/imgui_impl_opengl2.cpp)
    printf '%s\n' "${files[@]}" | xargs -P"$jobs" -I{} sh -c '
        o="$1/$(basename "$2" .cpp).o"
        '"$cxx"' -O2 -fPIC -I"$3" -I"$4" -DIMGUI_USE_WCHAR32 \
            -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION \
            -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
            -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION \
            -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" -c "$3/$2" -o "$o"' _ "$b" {} "$src" "$stb_include"
    rm -f "$prefix/lib/libimgui.a"
    $ar rcs "$prefix/lib/libimgui.a" "$b"/*.o
    for f in "$src"/*.h "$src"/misc/cpp/*.h; do cp "$f" "$prefix/include/imgui/"; done
    cp "$src"/backends/*.h "$prefix/include/imgui/backends/"
}

start=$SECONDS
say "building Dear ImGui for $target (log: $dir/build.log)"
rm -rf "$dir"
mkdir -p "$dir/logs" "$prefix"
apt_private
# A subshell outside any condition, so that errexit stops at the first failing step.
set +e
( build ) >"$dir/build.log" 2>&1
rc=$?
set -e
if ((rc)); then
    tail -n 40 "$dir/build.log" >&2
    say "failed; see $dir/build.log"
    exit 1
fi
touch "$dir/stamp"
say "built in $((SECONDS - start)) s: $prefix"
echo "$prefix"
