#!/usr/bin/env bash
# The whole test suite: install what is missing, build, run every test; then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzz runs of the
# assembler and of the language server.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
profiled_build "$ROOT/build"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"

configure_and_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Release -DTEVASM_SANITIZE=ON
UBSAN_OPTIONS="print_stacktrace=1" ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS"

bash "$ROOT/scripts/fuzz.sh" 60
FUZZ_TARGET=fuzz_lsp bash "$ROOT/scripts/fuzz.sh" 30
