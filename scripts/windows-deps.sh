#!/usr/bin/env bash
# Builds the libraries of the Windows cross-build from Debian's source packages with mingw-w64,
# static, once per version, into a cache outside the clone:
#   ${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}/<key>/prefix/{include,lib}
# FreeType, SFML (graphics, window, system), Crypto++, the stb parts Dear ImGui uses (ImGui
# itself is scripts/imgui-deps.sh's), and googletest for the Windows tests. Sources come from
# `apt-get source` through a private apt
# configuration whose deb-src lines point at the archive and suite the machine's apt already
# uses; the system's own sources are left as they are. A library is done once its stamp exists,
# so an interrupted build is rebuilt from clean at the next run.
# Prints the prefix on standard output; progress goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

triple=x86_64-w64-mingw32
cxx=$triple-g++-posix
cache=${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}
# Bump the recipe number when a build step below changes, so old caches are not reused.
recipe=1
key="mingw-gcc$($cxx -dumpversion)-ft2.12.1-sfml2.5.1-cryptopp8.7.0-imgui1.86-gtest1.12.1-r$recipe"
dir=$cache/$key
prefix=$dir/prefix
apt_dir=$cache/apt
jobs=${LARKVANE_JOBS:-2}
mkdir -p "$dir/stamps" "$dir/logs" "$prefix"

say() { echo "windows-deps: $*" >&2; }

# apt_private and fetch: Debian sources through a private apt configuration.
. "$root/scripts/debian-source.sh"

cmake_build() { # source dir, build dir, extra cmake arguments...
    local s=$1 b=$2; shift 2
    cmake -S "$s" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
        -DLARKVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$b" -j"$jobs"
    cmake --install "$b"
}

build_freetype() {
    fetch freetype 2.12.1
    cmake_build "$src" "$dir/build/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# The dfsg source drops SFML's bundled libraries; with audio and network off only FreeType
# (from this cache) is needed, and stb_image stays bundled.
build_sfml() {
    fetch libsfml 2.5.1
    cmake_build "$src" "$dir/build/sfml" -DSFML_BUILD_AUDIO=OFF -DSFML_BUILD_NETWORK=OFF \
        -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF -DSFML_USE_SYSTEM_DEPS=ON
}

# Crypto++ through its own GNUmakefile (a hand-picked subset of its sources does not link);
# without _WIN32_WINNT it targets Windows XP.
build_cryptopp() {
    fetch libcrypto++ 8.7.0
    make -C "$src" -f GNUmakefile -j"$jobs" static CXX="$cxx" AR=$triple-ar RANLIB=$triple-ranlib \
        CXXFLAGS="-DNDEBUG -O2 -D_WIN32_WINNT=0x0601"
    make -C "$src" -f GNUmakefile install-lib PREFIX="$prefix"
    # Debian names the headers crypto++/ and offers cryptopp/ beside them.
    ln -sfn crypto++ "$prefix/include/cryptopp"
}

# Debian builds ImGui against stb's own library (<stb/stb_truetype.h>); the same here.
build_stb() {
    fetch libstb 0.0~git20220908
    mkdir -p "$prefix/include/stb" "$prefix/lib" "$dir/build/stb"
    cp "$src"/*.h "$prefix/include/stb/"
    $triple-gcc-posix -O2 -c "$src/stb_rect_pack_truetype.c" -o "$dir/build/stb/stb_rect_pack_truetype.o"
    rm -f "$prefix/lib/libstb.a"
    $triple-ar rcs "$prefix/lib/libstb.a" "$dir/build/stb/stb_rect_pack_truetype.o"
}

build_googletest() {
    fetch googletest 1.12.1
    cmake_build "$src" "$dir/build/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

total=$SECONDS
for lib in freetype sfml cryptopp stb googletest; do
    [[ -f $dir/stamps/$lib ]] && continue
    start=$SECONDS
    say "building $lib (log: $dir/logs/$lib.log)"
    rm -rf "$dir/build/$lib"
    apt_private
    # A subshell outside any condition, so that errexit stops at the first failing step.
    set +e
    ( "build_$lib" ) >"$dir/logs/$lib.log" 2>&1
    rc=$?
    set -e
    if ((rc)); then
        tail -n 40 "$dir/logs/$lib.log" >&2
        say "$lib failed; see $dir/logs/$lib.log"
        exit 1
    fi
    touch "$dir/stamps/$lib"
    say "$lib built in $((SECONDS - start)) s"
done
say "libraries ready in $prefix ($((SECONDS - total)) s this run)"
echo "$prefix"
