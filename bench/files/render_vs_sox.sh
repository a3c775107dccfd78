#!/usr/bin/env bash
# Whole-process speed of `orvane-cli render` against SoX, in one run:
#   - 25 linear sine sweeps (oscillator k from 100 + 50 k Hz to 1000 + 400 k Hz),
#   - 3 fixed sines (the start-up bank: three 1000 Hz oscillators),
# each 60 s of 16-bit stereo at 44100 Hz, every channel the mix of all tones.
# SoX renders the same tones with
#   sox -D -n -r 44100 -c 25 -b 16 out.wav synth 60 sine 100-1000 sine 150-1400 ... remix 1-25 1-25
# Each command runs three times; the best wall-clock time counts. The script
# also checks that the file orvane-cli writes is byte for byte the file of the
# straightforward export (orvane_reference_render: MixChannel left, then
# right, two bytes at a time).
#
#   bench/files/render_vs_sox.sh [BUILD_DIR]    (default: build)
#
# Needs sox (Debian package sox) and perl. Not run by the tests.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target orvane-cli orvane_reference_render >/dev/null
cli="$build/tools/orvane-cli"
reference="$build/bench/files/orvane_reference_render"
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The preset file: memory 1 holds the 25 sweeps (all four memories alike).
perl -e '
    sub record { my ($f0, $f1) = @_;
        pack("f<f<", $f0, $f1) . pack("C5", 0, 0, 1, 0, 0) . pack("f<f<", 0, 1)
        . pack("C3", 0, 1, 1) . pack("f<l<f<f<", 0, 0, 1, 1) . ("\0" x 20) }
    my $block = join("", map { record(100 + 50 * $_, 1000 + 400 * $_) } 0 .. 24) . ("\0" x 60);
    $block .= pack("C", 6) . pack("a255", "Sweeps") . pack("l<", 25);
    my $data = pack("C", 20) . "ORV Preset File V1.0" . ($block x 4);
    length($data) == 7301 or die "preset size";
    open(my $f, ">:raw", $ARGV[0]) or die; print $f $data; close $f;
' "$work/sweeps.orv"

sweeps=()
for k in $(seq 0 24); do sweeps+=(sine "$((100 + 50 * k))-$((1000 + 400 * k))"); done

best() { # best of three wall-clock times, in seconds
    local best_time=""
    for _ in 1 2 3; do
        local start end t
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        if [ -z "$best_time" ] || awk -v t="$t" -v b="$best_time" 'BEGIN { exit !(t < b) }'; then
            best_time=$t
        fi
    done
    printf '%.3f' "$best_time"
}

echo "60 s, 44100 Hz, 16-bit stereo; best of 3 runs, wall clock"
t_cli25=$(best "$cli" render "$work/sweeps.orv" --rate 44100 --duration 60 -o "$work/cli25.wav")
t_sox25=$(best sox -V1 -D -n -r 44100 -c 25 -b 16 "$work/sox25.wav" synth 60 "${sweeps[@]}" remix 1-25 1-25)
t_cli3=$(best "$cli" render --rate 44100 --duration 60 -o "$work/cli3.wav")
t_sox3=$(best sox -V1 -D -n -r 44100 -c 3 -b 16 "$work/sox3.wav" synth 60 sine 1000 sine 1000 sine 1000 remix 1-3 1-3)

printf '%-22s %10s %10s %10s\n' "" "orvane-cli" "sox" "ratio"
printf '%-22s %9ss %9ss %9.2fx\n' "25 linear sweeps" "$t_cli25" "$t_sox25" "$(awk -v a="$t_sox25" -v b="$t_cli25" 'BEGIN { print a / b }')"
printf '%-22s %9ss %9ss %9.2fx\n' "3 fixed sines" "$t_cli3" "$t_sox3" "$(awk -v a="$t_sox3" -v b="$t_cli3" 'BEGIN { print a / b }')"
echo "(ratio: SoX time / orvane-cli time; the goal for the sweeps is at least 5)"

"$reference" "$work/sweeps.orv" --rate 44100 --duration 60 -o "$work/ref25.wav"
"$reference" --rate 44100 --duration 60 -o "$work/ref3.wav"
if cmp -s "$work/cli25.wav" "$work/ref25.wav" && cmp -s "$work/cli3.wav" "$work/ref3.wav"; then
    echo "files: identical to the straightforward export ($(stat -c %s "$work/cli25.wav") bytes)"
else
    echo "files: DIFFER from the straightforward export" >&2
    exit 1
fi
