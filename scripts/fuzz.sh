#!/usr/bin/env bash
# fuzz.sh [SECONDS] [libFuzzer options...]: builds a fuzz target, seeds its corpus and
# fuzzes for SECONDS (default 60). FUZZ_TARGET picks the target: fuzz_assemble (the
# default: the core, seeded from the golden fixtures and the examples) or fuzz_lsp (the
# language server's message stream, seeded with client sessions).
# The corpus grows in build-fuzz/corpus[-lsp] across runs; findings land in build-fuzz/findings.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
seconds="${1:-60}"
shift || true
target="${FUZZ_TARGET:-fuzz_assemble}"

dir="$ROOT/build-fuzz"
cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DTEVASM_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$JOBS" --target "$target"

rm -rf "$dir/seeds"
case "$target" in
fuzz_lsp)
    python3 "$ROOT/tests/fuzz/make_lsp_corpus.py" "$dir/seeds"
    corpus=corpus-lsp dict=lsp.dict max_len=16384
    ;;
*)
    bash "$ROOT/tests/fuzz/make_corpus.sh" "$dir/seeds"
    corpus=corpus dict=tevasm.dict max_len=2048
    ;;
esac
mkdir -p "$dir/$corpus" "$dir/findings"
cd "$dir"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
"./tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
    -dict="$ROOT/tests/fuzz/$dict" -artifact_prefix=findings/ -print_final_stats=1 \
    "$@" "$corpus" seeds
