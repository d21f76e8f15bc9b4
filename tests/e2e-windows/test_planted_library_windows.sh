#!/usr/bin/env bash
# A DLL planted beside larkvane.exe (the program's folder is the vault's folder, where downloads
# land) never runs inside the vault. For each system DLL the vault uses that is not a KnownDLL
# (those Windows' loader takes from the program's folder first), and for any other such DLL the
# program's import table names, a copy that leaves a marker file from its DllMain is put beside
# the program, and Wine is told to prefer it ("n,b", the order Windows' loader follows for a
# DLL that is not a KnownDLL). A small program that imports one of them shows that a planted copy
# does run from that folder; then the vault starts, draws, watches session locks and ends, and no
# marker may appear.
# Usage: test_planted_library_windows.sh larkvane-windows-x64.zip   (E2E_CLOSE_WINDOW, E2E_WAIT_FRAMES set)
source "$(dirname "$0")/lib.sh"
ZIP=$(realpath "$1")
CC=x86_64-w64-mingw32-gcc-posix

e2e_windows_init windows-planted-library
command -v "$CC" >/dev/null || e2e_fail "$CC is missing (scripts/setup-windows.sh installs it)"
(cd "$E2E_WORK" && unzip -q "$ZIP")
EXE=$E2E_WORK/larkvane.exe
BUILD=$E2E_WORK/planted-build
mkdir -p "$BUILD"

# Windows 10's KnownDLLs among what a Win32 program may import; everything else is planted.
known='^(kernel32|user32|gdi32|advapi32|msvcrt|shell32|shlwapi|ole32|oleaut32|ws2_32|comdlg32|imm32|setupapi|combase|rpcrt4|sechost|shcore|psapi|normaliz|nsi|wldap32|clbcatq|coml2|difxapi|gdiplus|imagehlp|msctf)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$EXE")
# Name by name, the functions the program imports from a DLL at load time (none once delayed).
imported_from() {
    awk -v dll="$1" '
        /^\tDLL Name: / { name = tolower($3); next }
        /^\tvma:/ { next }
        /^$/ { name = "" }
        name == dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $NF }' <<<"$imports" | sort -u
}
planted=(opengl32.dll winmm.dll wtsapi32.dll bcrypt.dll wlanapi.dll)
while read -r dll; do
    dll=${dll,,}
    [[ $dll =~ $known || " ${planted[*]} " == *" $dll "* ]] || planted+=("$dll")
done < <(sed -n 's/^\tDLL Name: //p' <<<"$imports")

cat >"$BUILD/planted.c" <<'EOF'
#include <windows.h>
/* Leaves <its own path>.ran behind when it is loaded into a process. */
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR path[MAX_PATH + 8];
        DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            lstrcatW(path, L".ran");
            HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
        }
    }
    return TRUE;
}
/* Every function a program imports from the DLL: a load-time import must find its name. */
int planted_function(void) { return 0; }
EOF
overrides=()
for dll in "${planted[@]}"; do
    base=${dll%.dll}
    {
        echo "LIBRARY $dll"
        echo "EXPORTS"
        imported_from "$dll" | sed 's/$/ = planted_function/'
        [[ $dll != wtsapi32.dll ]] || echo "WTSUnRegisterSessionNotification = planted_function"
    } | awk '!seen[$0]++' >"$BUILD/$base.def"
    "$CC" -shared -O1 -o "$E2E_WORK/$dll" "$BUILD/planted.c" "$BUILD/$base.def" ||
        e2e_fail "could not build the planted $dll"
    overrides+=("$base")
done
OVERRIDES="mscoree,mshtml=;$(IFS=,; echo "${overrides[*]}")=n,b"
echo "planted beside larkvane.exe: ${planted[*]}"
# Named as the loader spelled the DLL (WTSAPI32.dll for an import, wtsapi32.dll for a load by name).
markers() { find "$E2E_WORK" -maxdepth 1 -iname '*.ran' -printf '%f\n' | sort; }

# The control: a program importing wtsapi32 at load time, started from the same folder, runs the
# planted copy. Without this the test could pass on a Wine that never loads a planted DLL.
cat >"$BUILD/probe.c" <<'EOF'
#include <windows.h>
#include <wtsapi32.h>
int main(void) { return WTSUnRegisterSessionNotification(NULL) ? 0 : 1; }
EOF
"$CC" -O1 -o "$E2E_WORK/probe.exe" "$BUILD/probe.c" -lwtsapi32 || e2e_fail "could not build the probe"
(cd "$E2E_WORK" && WINEDLLOVERRIDES=$OVERRIDES "$WINE_RUN" probe.exe >/dev/null 2>&1) || true
markers | grep -qix 'wtsapi32\.dll\.ran' || e2e_fail "the probe did not load the planted wtsapi32.dll: this Wine shows nothing"
rm -f "$E2E_WORK"/*.ran "$E2E_WORK/probe.exe"

# The vault from its own folder with every planted copy preferred.
e2e_find_window() {
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during start-up (markers: $(markers | tr '\n' ' '))"
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Larkvane' 2>/dev/null | head -n1 || true)
    [[ -n "$E2E_WINDOW" ]]
}
E2E_BINARY="$E2E_ARTIFACTS/run-larkvane.sh"
printf '#!/bin/sh\nexec "%s" larkvane.exe\n' "$WINE_RUN" >"$E2E_BINARY"
chmod +x "$E2E_BINARY"
no_marker() {
    local found
    found=$(markers)
    [[ -z $found ]] || e2e_fail "planted DLLs ran inside the vault $1: $(tr '\n' ' ' <<<"$found")"
}
# As e2e_start, but the markers are looked at before the first frame is waited for: a planted
# opengl32 draws none.
(cd "$E2E_WORK" && exec env LARKVANE_WINE_TIMEOUT=300 "WINEDLLOVERRIDES=$OVERRIDES" "$E2E_BINARY" \
    >>"$E2E_WORK/stdout.log" 2>>"$E2E_WORK/stderr.log") &
E2E_PID=$!
e2e_until "the window did not appear" e2e_find_window
e2e_wait_for "$E2E_WORK/stdout.log" "Drives found: " 1
no_marker "by the end of its start-up"
# Frames presented: OpenGL works, from the system's opengl32.
e2e_focus
e2e_frames 5
e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
cp "$E2E_WORK/stderr.log" "$E2E_WORK/stdout.log" "$E2E_ARTIFACTS/" 2>/dev/null || true
no_marker "by its end"
# The real libraries did their part: session locks are watched, nothing failed to load.
! grep -q "Session locks are not watched" "$E2E_WORK/stderr.log" ||
    e2e_fail "session locks are not watched: $(cat "$E2E_WORK/stderr.log")"
! grep -q "could not be loaded from the system folder" "$E2E_WORK/stderr.log" ||
    e2e_fail "a system library did not load: $(cat "$E2E_WORK/stderr.log")"
echo PASS
