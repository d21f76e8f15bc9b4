#!/usr/bin/env bash
# Runs one Windows program under Wine (the cross-build's CMAKE_CROSSCOMPILING_EMULATOR): a private
# prefix under the Windows cache folder, made once with `wineboot -i`, Wine's own logging off, and
# a time limit so that a hung program or a dialog cannot stall the run.
#   LARKVANE_WINE_TIMEOUT (seconds, default 600), WINEPREFIX (default: the cache's prefix).
set -euo pipefail
cache=${LARKVANE_WINDOWS_CACHE:-$HOME/.cache/larkvane-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine-prefix}
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the programs need neither.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [[ ! -f $WINEPREFIX/.larkvane-ready ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f $WINEPREFIX/.larkvane-ready ]]; then
        rm -rf "$WINEPREFIX"
        timeout -k 10 300 wineboot -i >/dev/null 2>&1
        timeout -k 10 60 wineserver -w
        touch "$WINEPREFIX/.larkvane-ready"
    fi
    exec 9>&-
fi
[[ $# -gt 0 ]] || exit 0
exec timeout -k 10 "${LARKVANE_WINE_TIMEOUT:-600}" wine "$@"
