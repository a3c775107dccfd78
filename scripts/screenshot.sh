#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures from the real program: the main window
# (screenshot.png) and the signal view beside it (signal-view.png, F6).
# The program runs on a virtual display with settings of its own (as at a
# first start) and a private sound server, so that the sound card list shows
# what a desktop with a sound server shows. The bank is memory 3 of the
# example channel check (500 Hz left, 1000 Hz right). The output stays off:
# the signal view shows its preview of the bank, the same in every run.
#
#   scripts/screenshot.sh [BUILD_DIR [OUTPUT_DIR]]     (build and docs by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs}
program=$build/app/orvane

[ -x "$program" ] || {
  echo "No program at $program: build it first (cmake --build $build --target orvane)." >&2
  exit 1
}
for tool in Xvfb xdotool import pulseaudio; do
  command -v "$tool" > /dev/null || {
    echo "$tool is missing: bash scripts/setup.sh installs it." >&2
    exit 1
  }
done
mkdir -p "$out"

work=$(mktemp -d)
started=()
finish() {
  for pid in "${started[@]}"; do
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT

# Waits up to 10 s for a condition; fails with the log that tells why.
wait_for() { # wait_for WHAT LOG COMMAND...
  local what=$1 log=$2
  shift 2
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  echo "$what did not start:" >&2
  cat "$log" >&2
  exit 1
}

# --- a private sound server, found by the program through these variables ------
export XDG_RUNTIME_DIR=$work/run
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
mkdir -m 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"
sink="module-pipe-sink sink_name=speakers file=$work/sink.fifo format=s16le rate=44100 channels=2"
sink+=" use_system_clock_for_timing=yes sink_properties=device.description=Lautsprecher"
HOME=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
  -L "module-native-protocol-unix auth-anonymous=1" -L "$sink" > "$work/sound-server.log" 2>&1 &
started+=($!)
wait_for "The sound server" "$work/sound-server.log" test -S "$PULSE_RUNTIME_PATH/native"

# --- a virtual display: Xvfb picks a free one and names it once it accepts clients
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
started+=($!)
wait_for "The virtual display" "$work/xvfb.log" grep -q . "$work/display"
export DISPLAY=:$(cat "$work/display")

# --- the program, as at its first start, with German number formats -------------
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 \
  "$program" "$root/examples/channel-check.toml" > "$work/program.log" 2>&1 &
started+=($!)

# The id of the program's visible window whose caption matches the pattern.
window() { # window PATTERN
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
# Writes a window's picture once it is drawn; no time stamps in the file, so
# an unchanged window gives the same bytes.
picture() { # picture WINDOW FILE
  sleep 1
  import -window "$1" -define png:exclude-chunks=date,time "png:$2"
  echo "wrote $2 ($(identify -format '%w x %h' "$2"))"
}

main=$(window '^Orvane') || true
[ -n "$main" ] || {
  echo "The main window did not appear:" >&2
  cat "$work/program.log" >&2
  exit 1
}
# Memory 3 recalled with a click on its button, found from the window's bottom
# left corner (the menu bar's height varies with the font).
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync $((X + 364)) $((Y + HEIGHT - 80)) click 1
xdotool mousemove 1279 1023 # no button drawn as hovered
picture "$main" "$out/screenshot.png"

xdotool key F6
view=$(window '^Signalanzeige$') || true
[ -n "$view" ] || {
  echo "F6 opened no signal view:" >&2
  cat "$work/program.log" >&2
  exit 1
}
xdotool windowsize --sync "$view" 900 620 # room for the spectrum's labels
picture "$view" "$out/signal-view.png"
