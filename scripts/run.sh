#!/usr/bin/env bash
# Installs what is missing, builds Larkvane (Release) and starts it from the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLARKVANE_TESTS=OFF -DLARKVANE_BENCH=OFF >/dev/null
cmake --build build -j2 --target larkvane >/dev/null
exec build/larkvane
