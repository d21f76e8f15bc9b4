#!/usr/bin/env bash
# Builds the libraries of the Windows cross-build from Debian's source packages with mingw-w64,
# static, once per version, into a cache outside the clone:
#   ${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}/<key>/prefix/{include,lib}
# FreeType, SFML (graphics, window, system), Crypto++, Dear ImGui with the stb parts it uses, and
# googletest for the Windows tests. Sources come from `apt-get source` through a private apt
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

# deb-src lines for the entries of the machine's apt sources that belong to its release
# (one-line and deb822 files; disabled files and other vendors' suites are skipped).
private_sources() {
    local codename f
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [[ -n $codename ]] || { say "no VERSION_CODENAME in /etc/os-release"; return 1; }
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        awk -v c="$codename" '$1 == "deb" {
            i = 2; opts = ""
            if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
            if (index($(i + 1), c) != 1) next
            line = "deb-src" opts " " $i " " $(i + 1)
            for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
            print line }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk -v c="$codename" '
        function flush(   n, i, j, m, uris, suites, opt) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                opt = (signed != "" && signed !~ /BEGIN/) ? " [signed-by=" signed "]" : ""
                n = split(uri, uris, " "); m = split(suite, suites, " ")
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                    if (index(suites[j], c) == 1) print "deb-src" opt " " uris[i] " " suites[j] " " comps
            }
            types = uri = suite = comps = signed = enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { next }
        { key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
          if (key == "types") types = val; else if (key == "uris") uri = val
          else if (key == "suites") suite = val; else if (key == "components") comps = val
          else if (key == "signed-by") signed = val; else if (key == "enabled") enabled = tolower(val) }
        END { flush() }' "$f"
    done
}

apt_opts=()
apt_private() {
    if ((${#apt_opts[@]} == 0)); then
        mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        private_sources >"$apt_dir/sources.list"
        [[ -s $apt_dir/sources.list ]] || { say "no Debian entry found in the machine's apt sources"; return 1; }
        apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
        # Root's cache folder is out of reach of apt's unprivileged download user.
        [[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)
        say "apt-get update (private sources: $apt_dir/sources.list)"
        apt-get "${apt_opts[@]}" -qq update >&2
    fi
}

# fetch PACKAGE UPSTREAM_VERSION: unpacks the Debian source (patches applied) into $src.
fetch() {
    local pkg=$1 upstream=$2 where=$dir/src/$1
    rm -rf "$where"; mkdir -p "$where"
    (cd "$where" && apt-get "${apt_opts[@]}" -qq source "$pkg" >/dev/null 2>&1) ||
        { say "apt-get source $pkg failed"; return 1; }
    src=$(find "$where" -mindepth 1 -maxdepth 1 -type d | head -n1)
    local version
    version=$(sed -n 's/^Version: //p' "$where"/*.dsc | head -n1)
    [[ $version == "$upstream"* ]] ||
        { say "$pkg: Debian offers $version, this build wants $upstream"; return 1; }
    echo "$pkg $version" >"$dir/logs/$pkg.version"
}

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

# Dear ImGui as Debian's libimgui.a: the core, the C++ string helpers and the OpenGL 2 backend.
build_imgui() {
    fetch imgui 1.86
    local b=$dir/build/imgui f
    mkdir -p "$b" "$prefix/include/imgui/backends" "$prefix/lib"
    local files=(imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
                 misc/cpp/imgui_stdlib.cpp backends/imgui_impl_opengl2.cpp)
    printf '%s\n' "${files[@]}" | xargs -P"$jobs" -I{} sh -c '
        o="$1/$(basename "$2" .cpp).o"
        '"$cxx"' -O2 -I"$3" -I"$4/include" -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION \
            -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
            -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION \
            -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" -c "$3/$2" -o "$o"' _ "$b" {} "$src" "$prefix"
    rm -f "$prefix/lib/libimgui.a"
    $triple-ar rcs "$prefix/lib/libimgui.a" "$b"/*.o
    for f in "$src"/*.h "$src"/misc/cpp/*.h; do cp "$f" "$prefix/include/imgui/"; done
    cp "$src"/backends/*.h "$prefix/include/imgui/backends/"
}

build_googletest() {
    fetch googletest 1.12.1
    cmake_build "$src" "$dir/build/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

total=$SECONDS
for lib in freetype sfml cryptopp stb imgui googletest; do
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
