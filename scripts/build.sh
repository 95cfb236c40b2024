#!/usr/bin/env bash
# The main job: install what is missing, build, and assemble a shipped example.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${PACKAGES[@]}"
profiled_build "$ROOT/build"
out="$ROOT/build/example"
mkdir -p "$out"
cp -r "$ROOT"/examples/. "$out"/
cd "$out"
"$ROOT/build/cli/tevasm" blink.asm blink.lst blink.hex
echo "Outputs in $out"
