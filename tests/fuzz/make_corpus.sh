#!/usr/bin/env bash
# make_corpus.sh OUT_DIR: seeds the fuzz corpus from the golden fixtures and the
# examples. Each seed is a main source followed by its include files, each one
# behind a 0x01 byte, with the .include names rewritten to 1.inc .. 4.inc.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="$1"
mkdir -p "$OUT"

# find_include NAME DIR...: the first DIR that holds NAME.
find_include() {
    local name="$1" d
    shift
    for d in "$@"; do
        [ -f "$d/$name" ] && { echo "$d/$name"; return 0; }
    done
    return 1
}

seed() {
    local src="$1" tag="$2" dir base
    dir="$(dirname "$src")"
    base="$(basename "$src" .asm)"
    local names=() files=() n
    while IFS= read -r n; do
        [ ${#names[@]} -ge 4 ] && break
        local f
        f="$(find_include "$n" "$dir/$base.d" "$dir")" || continue
        names+=("$n")
        files+=("$f")
    done < <(grep -ohi '\.include *"[^"]*"' "$src" "$dir/$base.d"/* 2>/dev/null | sed 's/.*"\(.*\)"/\1/' | awk '!seen[$0]++')

    local script=() i
    for i in "${!names[@]}"; do
        script+=(-e "s|\"${names[$i]//|/\\|}\"|\"$((i + 1)).inc\"|g")
    done
    [ ${#script[@]} -eq 0 ] && script=(-e '')
    {
        sed "${script[@]}" "$src"
        for f in "${files[@]}"; do
            printf '\001'
            sed "${script[@]}" "$f"
        done
    } >"$OUT/$tag"
}

shopt -s nullglob globstar
for src in "$ROOT"/tests/golden/**/*.asm; do
    rel="${src#"$ROOT"/tests/golden/}"
    seed "$src" "golden_${rel//\//_}"
done
for src in "$ROOT"/examples/*.asm; do
    seed "$src" "example_$(basename "$src")"
done
