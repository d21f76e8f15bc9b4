#!/usr/bin/env bash
# Cross-builds the 64-bit Windows program with mingw-w64: installs what is missing, builds the
# libraries once into the cache (scripts/windows-deps.sh), then makes build-windows/larkvane.exe,
# build-windows/larkvane-windows-x64.zip and the installer build-windows/larkvane-<version>-setup.exe,
# each of the two with a .sha256 beside it. With --tests it also builds the Windows tests.
# Usage: scripts/build-windows.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup-windows.sh "$@"
prefix=$(scripts/windows-deps.sh)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
    -DLARKVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DLARKVANE_TESTS=ON -DLARKVANE_BENCH=OFF "${launcher[@]}" >/dev/null
targets=(--target larkvane_zip larkvane_installer)
[[ "${1:-}" == "--tests" ]] && targets=()
cmake --build build-windows -j"${LARKVANE_JOBS:-2}" "${targets[@]}"

# The program must need nothing but Windows' own DLLs.
dlls=$(x86_64-w64-mingw32-objdump -p build-windows/larkvane.exe | sed -n 's/^\s*DLL Name: //p' | sort -u)
unexpected=$(grep -viE '^(kernel32|user32|gdi32|opengl32|winmm|advapi32|msvcrt|shell32|shlwapi|ole32|oleaut32|bcrypt|wlanapi|wtsapi32|ws2_32|comdlg32|imm32|setupapi|cfgmgr32|hid|dinput8|version)\.dll$' <<<"$dlls" || true)
if [[ -n $unexpected ]]; then
    echo "build-windows/larkvane.exe needs DLLs that Windows does not ship: $unexpected" >&2
    exit 1
fi
# The loader takes a static import that is not a KnownDLL from the program's folder first, before
# main: every other system DLL is delay-loaded from System32 (cmake/DelayImports.cmake).
not_known=$(grep -viE '^(kernel32|user32|gdi32|advapi32|msvcrt|shell32|shlwapi|ole32|oleaut32|ws2_32|comdlg32|imm32|setupapi)\.dll$' <<<"$dlls" || true)
if [[ -n $not_known ]]; then
    echo "build-windows/larkvane.exe imports DLLs that are not KnownDLLs at load time: $not_known" >&2
    exit 1
fi
echo "Built build-windows/larkvane.exe ($(stat -c %s build-windows/larkvane.exe) bytes; DLLs: $(tr '\n' ' ' <<<"$dlls"))"
echo "Packed build-windows/larkvane-windows-x64.zip"
setup=build-windows/larkvane-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)-setup.exe
echo "Made $setup ($(stat -c %s "$setup") bytes)"
