#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process CPU time (user + system) of `orvane-cli render` against SoX
# and, where it is installed, FFmpeg, for five sounds, each 60 s of 16-bit
# stereo at 44100 Hz without dither, both channels the same mix:
#   sweeps  25 linear sine sweeps, oscillator k from 100 + 50 k to 1000 + 400 k Hz
#   fixed   25 fixed sines, oscillator k at 100 + 50 k Hz
#   three   3 sines at 1000 Hz (the start-up bank)
#   pink    pink noise, its own values on each channel
#   white   white noise, its own values on each channel
# Every tone at full scale, the mix divided by the number of tones. The peers
# get the same work: SoX
#   sox -D -r 44100 -c N -n -b 16 -c 2 out.wav synth 60 sine A:B ... remix 1-N 1-N
# (`A:B` is SoX's linear sweep; `-c N` is the synth's channel count, the file
# has two), `synth 60 pinknoise` / `whitenoise` for two channels; FFmpeg the
# one mono mix spread to both channels and two `anoisesrc` joined for noise.
# For the sweeps FFmpeg has only `aevalsrc`; fixed tones take its cheapest
# form, one `sine` source per tone into `amix` weighted to full scale:
#   ffmpeg -filter_complex 'sine=f=100:r=44100:d=60:samples_per_frame=16384[s0];...
#          [s0]...[s24]amix=inputs=25:normalize=0:weights=...,pan=stereo|c0=c0|c1=c0'
#          -c:a pcm_s16le out.wav
# (`sine` makes frames of 1024 samples unless told otherwise; frames of 16384
# cost FFmpeg about a third less here for the same bytes, more or less cost
# more; `volume` after `amix` instead of the weights, or `-ac 2` instead of
# `pan`, cost the same or more.)
#
# The runs are interleaved: each round runs every sound once with every tool,
# the tools in turn in a different order, so that the load of a shared machine
# falls on all alike. The table shows, per sound and peer, the median, least
# and largest of the per-round ratios peer CPU time / orvane-cli CPU time
# (above 1: orvane-cli is cheaper).
#
# The script also checks that the tone files orvane-cli writes, to a file and
# to standard output, are byte for byte those of the straightforward export
# (orvane_reference_render: MixChannel left, then right, two bytes at a time);
# the noise is seeded from the clock, so its files cannot be compared (the
# engine tests compare noise). Each round's line gives the load average
# (/proc/loadavg) at its start: on a shared machine the ratios of a round under
# heavy load are the least trustworthy.
#
#   bench/files/render_vs_sox.sh [BUILD_DIR [ROUNDS]]    (defaults: build, 7)
#
# Needs sox (Debian package sox), perl and cmp; uses ffmpeg (Debian package
# ffmpeg) when present. These are tools of this benchmark only, not of the
# program. Not run by the tests.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-7}
rate=44100
seconds=60
[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target orvane-cli orvane_reference_render >/dev/null
cli="$build/tools/orvane-cli"
reference="$build/bench/files/orvane_reference_render"
command -v sox >/dev/null || {
    echo "sox is not installed" >&2
    exit 1
}
peers=(sox)
if command -v ffmpeg >/dev/null; then
    peers+=(ffmpeg)
else
    echo "ffmpeg is not installed: comparing with SoX only" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# preset FILE COUNT WAVE F0 STEP0 F1 STEP1: memory 1 (all four alike) holds
# COUNT oscillators of waveform WAVE, oscillator k from F0 + STEP0 k to
# F1 + STEP1 k Hz, 0 dBFS, both channels.
preset() {
    perl -e '
        my ($out, $n, $wave, $f0, $d0, $f1, $d1) = @ARGV;
        sub record { my ($a, $b) = @_;
            pack("f<f<", $a, $b) . pack("C5", 0, 0, 1, 0, 0) . pack("f<f<", 0, 1)
            . pack("C3", 0, 1, 1) . pack("f<l<f<f<", 0, $wave, 1, 1) . ("\0" x 20) }
        my $block = join("", map { record($f0 + $d0 * $_, $f1 + $d1 * $_) } 0 .. $n - 1)
            . ("\0" x (60 * (26 - $n)));
        $block .= pack("C", 4) . pack("a255", "Bank") . pack("l<", $n);
        my $data = pack("C", 20) . "ORV Preset File V1.0" . ($block x 4);
        length($data) == 7301 or die "preset size";
        open(my $f, ">:raw", $out) or die; print $f $data; close $f;
    ' "$@"
}
preset "$work/sweeps.orv" 25 0 100 50 1000 400
preset "$work/fixed.orv" 25 0 100 50 100 50
preset "$work/three.orv" 3 0 1000 0 1000 0
preset "$work/pink.orv" 1 4 1000 0 1000 0
preset "$work/white.orv" 1 3 1000 0 1000 0

sounds=(sweeps fixed three pink white)
declare -A label=([sweeps]="25 linear sweeps" [fixed]="25 fixed sines"
    [three]="3 sines at 1000 Hz" [pink]="pink noise" [white]="white noise")

# The tones of a sound as frequency pairs "A B" (B = A for a fixed tone).
tones() {
    case $1 in
    sweeps) for k in $(seq 0 24); do echo "$((100 + 50 * k)) $((1000 + 400 * k))"; done ;;
    fixed) for k in $(seq 0 24); do echo "$((100 + 50 * k)) $((100 + 50 * k))"; done ;;
    three) for _ in 1 2 3; do echo "1000 1000"; done ;;
    esac
}

# The command line of TOOL for SOUND into OUT, one word per line.
command_of() {
    local tool=$1 sound=$2 out=$3
    case $tool in
    orvane)
        printf '%s\n' "$cli" render "$work/$sound.orv" --rate "$rate" --duration "$seconds" -o "$out"
        ;;
    sox)
        case $sound in
        pink | white)
            printf '%s\n' sox -V1 -D -r "$rate" -c 2 -n -b 16 -c 2 "$out" synth "$seconds" "${sound}noise"
            ;;
        *)
            local n=0 spec=()
            while read -r a b; do
                if [ "$a" = "$b" ]; then spec+=(sine "$a"); else spec+=(sine "$a:$b"); fi
                n=$((n + 1))
            done < <(tones "$sound")
            printf '%s\n' sox -V1 -D -r "$rate" -c "$n" -n -b 16 -c 2 "$out" synth "$seconds" \
                "${spec[@]}" remix "1-$n" "1-$n"
            ;;
        esac
        ;;
    ffmpeg)
        local graph
        case $sound in
        pink | white)
            graph="anoisesrc=c=$sound:a=1:r=$rate:d=$seconds:seed=1[a];"
            graph+="anoisesrc=c=$sound:a=1:r=$rate:d=$seconds:seed=2[b];"
            graph+="[a][b]join=inputs=2:channel_layout=stereo"
            ;;
        sweeps)
            # sin(2π (a t + (b − a) t² / (2 T))): from a Hz at 0 to b Hz at T.
            local expr="" n=0
            while read -r a b; do
                expr+="${expr:++}sin(2*PI*($a*t+($b-$a)*t*t/(2*$seconds)))"
                n=$((n + 1))
            done < <(tones "$sound")
            graph="aevalsrc=exprs='($expr)/$n':s=$rate:d=$seconds:c=mono,pan=stereo|c0=c0|c1=c0"
            ;;
        *)
            # `sine` plays at 1/8 of full scale: the weights restore it.
            local inputs="" weights="" n=0
            while read -r a _; do
                graph+="sine=f=$a:r=$rate:d=$seconds:samples_per_frame=16384[s$n];"
                inputs+="[s$n]"
                n=$((n + 1))
            done < <(tones "$sound")
            for _ in $(seq "$n"); do weights+="${weights:+ }$(awk -v n="$n" 'BEGIN { print 8 / n }')"; done
            graph+="${inputs}amix=inputs=$n:normalize=0:weights='$weights',pan=stereo|c0=c0|c1=c0"
            ;;
        esac
        printf '%s\n' ffmpeg -hide_banner -nostdin -v error -y -filter_complex "$graph" \
            -c:a pcm_s16le "$out"
        ;;
    esac
}

# CPU seconds (user + system) of one run of the command in the file, to the
# millisecond (bash's `time` reads the child's resource usage).
cpu_time() {
    local cmd t TIMEFORMAT='%3U %3S'
    mapfile -t cmd <"$1"
    t=$({ time "${cmd[@]}" >/dev/null 2>&1; } 2>&1) || {
        echo "failed: ${cmd[*]}" >&2
        exit 1
    }
    awk -v u="${t% *}" -v s="${t#* }" 'BEGIN { printf "%.3f", u + s }'
}

# Every command once, outside the timing: each writes 2 channels of the full
# length.
tools=(orvane "${peers[@]}")
frames=$((rate * seconds))
for sound in "${sounds[@]}"; do
    for tool in "${tools[@]}"; do
        command_of "$tool" "$sound" "$work/$tool-$sound.wav" >"$work/$tool-$sound.cmd"
        cpu_time "$work/$tool-$sound.cmd" >/dev/null
        got="$(soxi -c "$work/$tool-$sound.wav") $(soxi -s "$work/$tool-$sound.wav")"
        [ "$got" = "2 $frames" ] || {
            echo "$tool $sound: wrote channels and frames $got, not 2 $frames" >&2
            exit 1
        }
    done
done

for sound in sweeps fixed three; do
    "$reference" "$work/$sound.orv" --rate "$rate" --duration "$seconds" -o "$work/ref-$sound.wav"
    cmp -s "$work/orvane-$sound.wav" "$work/ref-$sound.wav" || {
        echo "$sound: orvane-cli's file DIFFERS from the straightforward export" >&2
        exit 1
    }
    "$cli" render "$work/$sound.orv" --rate "$rate" --duration "$seconds" -o - >"$work/stdout-$sound.wav"
    cmp -s "$work/stdout-$sound.wav" "$work/ref-$sound.wav" || {
        echo "$sound: orvane-cli's standard output DIFFERS from the straightforward export" >&2
        exit 1
    }
done
echo "tone files (file and standard output): identical to the straightforward export"

declare -A ratios
loads=()
for round in $(seq "$rounds"); do
    read -r load1 load5 load15 _ </proc/loadavg
    echo "round $round: load average $load1 $load5 $load15" >&2
    loads+=("$load1")
    for sound in "${sounds[@]}"; do
        # Rotate the order of the tools from round to round.
        order=()
        for i in "${!tools[@]}"; do order+=("${tools[$(((i + round) % ${#tools[@]}))]}"); done
        declare -A took=()
        for tool in "${order[@]}"; do
            took[$tool]=$(cpu_time "$work/$tool-$sound.cmd")
        done
        for peer in "${peers[@]}"; do
            ratios[$sound,$peer]+=" $(awk -v p="${took[$peer]}" -v o="${took[orvane]}" 'BEGIN { printf "%.3f", p / o }')"
        done
        echo "round $round $sound (load $(cut -d' ' -f1 /proc/loadavg)): ${order[*]} -> $(for t in "${tools[@]}"; do printf '%s %ss  ' "$t" "${took[$t]}"; done)" >&2
    done
done

summary() { # median min max of the numbers given
    tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

echo
echo "$seconds s, $rate Hz, 16-bit stereo; $rounds interleaved rounds; CPU time (user + system)"
echo "load average (1 min) at the start of each round: ${loads[*]} on $(nproc) processors"
echo "ratio = peer / orvane-cli, median (least-largest); above 1: orvane-cli is cheaper"
printf '%-20s' "sound"
for peer in "${peers[@]}"; do printf ' %-20s' "$peer"; done
echo
for sound in "${sounds[@]}"; do
    printf '%-20s' "${label[$sound]}"
    for peer in "${peers[@]}"; do printf ' %-20s' "$(summary "${ratios[$sound,$peer]}")"; done
    echo
done
