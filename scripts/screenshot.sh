#!/usr/bin/env bash
# Takes the README's pictures of wtevasm under Xvfb: a source, its listing and the message
# window; with a third name, also the editor's colours and error marks after a run that
# found an error and a warning.
# bash scripts/screenshot.sh build/gui/wtevasm docs/wtevasm.png [docs/wtevasm-editor.png]
# (needs Xvfb, xdotool and ImageMagick).
set -euo pipefail
WTEVASM="$(realpath "$1")" OUT="$(realpath -m "$2")" ROOT="$(cd "$(dirname "$0")/.." && pwd)"
EDITOR_OUT="${3:+$(realpath -m "$3")}"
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
export DISPLAY=$display XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=xcb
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
[ -n "$EDITOR_OUT" ] || exit 0

# The editor: echo.asm with a name it never defines and a value too large for its field.
kill "$app"
wait "$app" 2>/dev/null || true
mkdir -p "$work/marks"
cp "$ROOT"/examples/tevdefs.inc "$work/marks"/
sed '0,/jmp   reset/s//jmp   restart/; s/ldi   temp, high(RAM_END)/ldi   temp, 0x1234/' \
    "$ROOT"/examples/echo.asm >"$work/marks/echo.asm"
cd "$work/marks"
"$WTEVASM" echo.asm 2>/dev/null &
app=$!
win=$(timeout 10 xdotool search --sync --name "^wtevasm$" | head -1)
xdotool windowsize "$win" 1100 760 windowmove "$win" 0 0
sleep 1
click 167 8 1.5  # Assemble
menu_item 251 58  # Window > Tile horizontal
# The message window's error line (after the banner, the Creating lines and the file names),
# then Enter: the editor shows it, its caret at the line.
click 550 600
xdotool key Home
for _ in $(seq 10); do xdotool key Down; done
xdotool key Return
sleep 0.5
# Down to the warning's line and a little beyond, so both marks are in view.
for _ in $(seq 8); do xdotool key Down; done
sleep 0.5
# The pointer rests on the error's sign in the margin: its tooltip gives the message.
xdotool mousemove 13 244
sleep 1.5
import -window root "$EDITOR_OUT"
