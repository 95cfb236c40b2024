#!/usr/bin/env bash
# fuzz.sh [SECONDS] [libFuzzer options...]: builds the fuzz target, seeds its corpus from
# the golden fixtures and the examples, and fuzzes for SECONDS (default 60).
# The corpus grows in build-fuzz/corpus across runs; findings land in build-fuzz/findings.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
seconds="${1:-60}"
shift || true

dir="$ROOT/build-fuzz"
cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DTEVASM_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$JOBS" --target fuzz_assemble

rm -rf "$dir/seeds"
bash "$ROOT/tests/fuzz/make_corpus.sh" "$dir/seeds"
mkdir -p "$dir/corpus" "$dir/findings"
cd "$dir"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
./tests/fuzz/fuzz_assemble -max_total_time="$seconds" -timeout=10 -max_len=2048 \
    -dict="$ROOT/tests/fuzz/tevasm.dict" -artifact_prefix=findings/ -print_final_stats=1 \
    "$@" corpus seeds
