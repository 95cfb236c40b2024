#!/usr/bin/env bash
# Benchmark: a keystroke's syntax colouring in a 30,000-byte source, in a Release build of
# the windowed program on the offscreen platform. Exit status 1 when it takes 2 ms or more.
#
#   bash bench/highlight.sh            (BENCH_BUILD to use another build dir)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench-gui}

source "$root/scripts/common.sh"
ensure_packages "${PACKAGES[@]}"
TARGET=highlight_bench configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DTEVASM_TESTS=OFF >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/highlight_bench" 2>/dev/null
