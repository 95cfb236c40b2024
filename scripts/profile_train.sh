#!/usr/bin/env bash
# Training runs for a profile-guided build: an instrumented tevasm assembles every
# example, every golden fixture and the generated programs of scripts/gen_training.py
# (30K lines each), in each image format, in a scratch directory. (The examples and
# fixtures alone are too small to show which ways the code mostly takes; the
# benchmark's own programs are left out, so that it measures a build not fitted to them.)
#
#   bash scripts/profile_train.sh TEVASM
set -euo pipefail

[ $# -eq 1 ] || { sed -n '2,6p' "$0" >&2; exit 2; }
tevasm=$(realpath "$1")
# Pass 2 in one process: a chunk's process ends without writing its profile.
export TEVASM_JOBS=1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/generated"
python3 "$root/scripts/gen_training.py" "$work/generated" 30000

runs=0
for source in "$root"/examples/*.asm "$root"/tests/golden/*/*.asm "$work"/generated/*.asm; do
    name=$(basename "$source" .asm)
    for format in -i -m -g; do
        dir=$work/run$runs
        mkdir -p "$dir"
        cp "$(dirname "$source")"/*.inc "$dir/" 2>/dev/null || true
        cp "$source" "$dir/"
        [ -d "${source%.asm}.d" ] && cp -r "${source%.asm}.d/." "$dir/"
        # Fixtures that fail are part of the training: their exit status does not matter.
        (cd "$dir" && "$tevasm" "$format" "$name.asm" "$name.lst" "$name.hex" >/dev/null 2>&1) || true
        rm -rf "$dir"
        runs=$((runs + 1))
    done
done
echo "Profile training: $runs runs"
