#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What keeping the audio libraries out of a render saves. orvane-cli renders
# without loading Qt, ALSA or the sound server's library and hands `play` and
# `devices` to orvane-cli-audio, the same tool with those libraries linked,
# which is what a single program would be. Both render the same short tone
# (50 ms, 44100 Hz) in interleaved rounds, the order turned each round, so
# that the load of a shared machine falls on both alike; the script prints
# the median, least and largest CPU time (user + system) and wall time per
# render of each, and the share the split saves.
#
#   bench/tools/cli_split_cost.sh [BUILD_DIR [ROUNDS]]    (defaults: build, 200)
#
# Not run by the tests.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-200}
split=$build/tools/orvane-cli
whole=$build/tools/orvane-cli-audio
for program in "$split" "$whole"; do
  [ -x "$program" ] || { echo "not built: $program" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bank=$root/examples/reference-1khz.toml

# One render; appends "cpu_ms wall_ms" to the named file.
render() { # program, results file
  local TIMEFORMAT='%3U %3S %3R'
  { time "$1" render "$bank" --rate 44100 --duration 0,05 -o "$work/tone.wav" >/dev/null 2>&1; } \
    2>>"$work/times"
  read -r user sys real < <(tail -n 1 "$work/times")
  echo "$user $sys $real" | awk '{ printf "%.3f %.3f\n", 1000 * ($1 + $2), 1000 * $3 }' >>"$2"
}

# Warm the file cache and the loader for both.
for _ in 1 2 3 4 5; do render "$split" /dev/null; render "$whole" /dev/null; done
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then
    render "$split" "$work/split"; render "$whole" "$work/whole"
  else
    render "$whole" "$work/whole"; render "$split" "$work/split"
  fi
done

summary() { # file, column
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    printf "%7.2f %7.2f %7.2f", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo "per render, ms        median   least largest   (rounds: $rounds, load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "orvane-cli       CPU  %s\n" "$(summary "$work/split" 1)"
printf "orvane-cli-audio CPU  %s\n" "$(summary "$work/whole" 1)"
printf "orvane-cli       wall %s\n" "$(summary "$work/split" 2)"
printf "orvane-cli-audio wall %s\n" "$(summary "$work/whole" 2)"
s=$(sort -n "$work/split" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
w=$(sort -n "$work/whole" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v s="$s" -v w="$w" 'BEGIN {
  printf "the split saves %.0f %% of the CPU time of a short render (medians)\n", (w > 0 ? 100 * (w - s) / w : 0) }'
