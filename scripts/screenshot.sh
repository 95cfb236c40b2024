#!/usr/bin/env bash
# Takes the README's picture of wtevasm under Xvfb: a source, its listing and the message window.
# bash scripts/screenshot.sh build/gui/wtevasm docs/wtevasm.png (needs Xvfb, xdotool and ImageMagick).
set -euo pipefail
WTEVASM="$(realpath "$1")" OUT="$(realpath -m "$2")" ROOT="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
cleanup() {
    kill ${app:-} ${xvfb:-} 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp "$ROOT"/examples/echo.asm "$ROOT"/examples/tevdefs.inc "$work"/
mkdir -p "$work/config"
display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1100x760x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
cd "$work"
"$WTEVASM" echo.asm 2>/dev/null &
app=$!
win=$(timeout 10 xdotool search --sync --name "^wtevasm$" | head -1)
xdotool windowsize "$win" 1100 760 windowmove "$win" 0 0
sleep 1
# Without a window manager the keyboard follows the pointer, so every step points first.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
menu_item() {  # menu title x, then the item's text
    click "$1" 8
    local item
    item=$(timeout 5 xdotool search --sync --onlyvisible --class wtevasm | tail -1)
    eval "$(xdotool getwindowgeometry --shell "$item")"
    xdotool mousemove $((X + 20)) $((Y + $2)) click 1
    sleep 0.7
}
click 167 8 1.5  # Assemble
menu_item 20 38  # File > Open...
dialog=$(timeout 5 xdotool search --sync --onlyvisible --name "Open" | head -1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool type --delay 20 "$work/echo.LST"
xdotool key Return
sleep 1
menu_item 251 58  # Window > Tile horizontal
click 550 400     # the message window, scrolled to its end
xdotool key End
sleep 0.5
import -window root "$OUT"
