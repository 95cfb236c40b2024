#!/usr/bin/env bash
# Every output of one tevasm build, to compare two builds byte for byte:
# each golden fixture and each benchmark source, in all three image formats.
#
#   bash bench/snapshot_outputs.sh TEVASM DIR     then: diff -r DIR1 DIR2
#
# Golden fixtures are assembled as the golden runner does (their .from, .d and
# .args, with the format option replaced); DIR/<feature>/<name>.<format>/ holds
# the listing, images, object file, standard output and error and the exit status.
# The benchmark sources' outputs are large: DIR/bench/<name>.<format> holds their
# sizes and SHA-256 sums. Only the listing date and the banner's build date are masked.
set -euo pipefail

[ $# -eq 2 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
tevasm=$(realpath "$1")
out=$(mkdir -p "$2" && realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

formats=(-i -m -g)

# run DIR NAME OPTIONS...: assembles NAME.asm in DIR, leaving NAME.out/.err/.rc beside the outputs.
run() {
    local dir=$1 name=$2 rc=0
    shift 2
    (cd "$dir" && "$tevasm" "$@" "$name.asm" "$name.lst" "$name.hex" >"$name.out" 2>"$name.err") || rc=$?
    echo "$rc" >"$dir/$name.rc"
    sed -i -E 's/version 1\.30  \([^)]*\)/version 1.30  (BUILD DATE)/' "$dir/$name.err"
    [ -f "$dir/$name.lst" ] &&
        sed -i -E '1,3s/^(TEVASM ver\. 1\.30  .* )[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]+ [0-9]{4}$/\1DATE/' \
            "$dir/$name.lst"
    return 0
}

fixtures=0
for source in "$root"/tests/golden/*/*.asm "$root"/tests/golden/*/*.from; do
    [ -f "$source" ] || continue
    feature=$(basename "$(dirname "$source")")
    name=$(basename "${source%.*}")
    expect=${source%.*}
    options=()
    if [ -f "$expect.args" ]; then
        read -r -a options <"$expect.args" || true
    fi
    kept=()
    for o in "${options[@]}"; do
        case "$o" in -i | -I | -m | -M | -g | -G) ;; *) kept+=("$o") ;; esac
    done
    for format in "${formats[@]}"; do
        dir=$work/$feature/$name$format
        mkdir -p "$dir"
        if [[ $source == *.from ]]; then
            first=1
            while read -r path; do
                [ -n "$path" ] || continue
                if [ $first -eq 1 ]; then cp "$root/$path" "$dir/$name.asm"; first=0; else cp "$root/$path" "$dir/"; fi
            done <"$source"
        else
            cp "$source" "$dir/"
        fi
        [ -d "$expect.d" ] && cp -r "$expect.d/." "$dir/"
        inputs=$(ls "$dir")
        run "$dir" "$name" "${kept[@]}" "$format"
        dest=$out/$feature/$name.${format#-}
        rm -rf "$dest"
        mkdir -p "$dest"
        for f in "$dir"/*; do
            grep -qxF "$(basename "$f")" <<<"$inputs" && continue
            cp "$f" "$dest/"
        done
        fixtures=$((fixtures + 1))
    done
done

bench=$work/bench
mkdir -p "$bench" "$out/bench"
python3 "$here/gen_sources.py" "$bench" 10000 100000 1000000 >/dev/null
python3 "$here/gen_sources.py" --wide "$bench" 1000000 >/dev/null
python3 "$here/gen_sources.py" --few "$bench" 1000000 >/dev/null
python3 "$here/gen_sources.py" --dense "$bench" 100000 1000000 >/dev/null
for source in "$bench"/bench_*.asm; do
    name=$(basename "${source%.asm}")
    for format in "${formats[@]}"; do
        run "$bench" "$name" "$format"
        (cd "$bench" && for f in "$name".{lst,hex,obj,eep,out,err,rc}; do
            [ -f "$f" ] && printf '%s %s\n' "$(stat -c %s "$f")" "$(sha256sum "$f")"
        done) >"$out/bench/$name.${format#-}"
        rm -f "$bench/$name".{lst,hex,obj,eep,out,err,rc}
    done
done
echo "$fixtures fixture runs and $(ls "$out/bench" | wc -l) benchmark runs in $out"
