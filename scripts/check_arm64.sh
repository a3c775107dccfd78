#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine, the file formats and orvane-cli cross-built for 64-bit ARM
# (build-arm64, without the window and the audio libraries), their tests run
# under qemu-user, and then a fixed set of banks rendered by the ARM
# orvane-cli under qemu and by this machine's own (the normal build, build/):
# every WAVE file must be the same byte for byte. Installs what it needs
# (Debian multiarch; root or sudo).
#
#   scripts/check_arm64.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 \
  libfftw3-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libtomlplusplus-dev:arm64

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The ARM build and its tests (the toolchain file runs them under qemu).
arm="$root/build-arm64"
cmake -S "$root" -B "$arm" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$arm"
echo "== arm64 under qemu: the suite"
# Nothing here runs in real time: the tests run side by side. Left out: the
# test that watches, in /proc, the system call orvane-cli waits in on a named
# pipe; under qemu that process is the emulator, waiting in the build machine's
# call of another number (the interrupt itself is tested beside it).
ctest --test-dir "$arm" --output-on-failure --timeout 900 -LE fuzz --parallel "$(nproc)" \
  -E 'OrvaneCliPipe\.CtrlCWhileItWaitsEndsWith130' "$@"

# This machine's orvane-cli from the normal build.
native="$root/build"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
cmake --build "$native" --target orvane-cli

# The target's loader and libraries from multiarch (see the toolchain file).
qemu=(qemu-aarch64)
arm_cli="$arm/tools/orvane-cli"
native_cli="$native/tools/orvane-cli"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The noise from a fixed seed on both sides (else it is seeded from the clock).
export ORVANE_NOISE_SEED=20261216

# name | bank arguments. Sines, sweeps (linear, logarithmic, both ways),
# square and triangle, white and pink noise, oscillators tied to the first,
# one-channel banks, and the example presets.
banks=(
  "sines|--osc 'sine 1000 -6dB' --osc 'sine 441 -12dB phase=90' --osc 'sine 7919 -20dB'"
  "sweeps|--osc 'sine 20:20000 log -6dB' --osc 'sine 100:10000 bidi -10dB' --osc 'sine 3000:300 -14dB'"
  "square-triangle|--osc 'square 440 -10dB' --osc 'triangle 660 -10dB' --osc 'triangle 50:5000 log -12dB' --osc 'square 30:3000 -16dB'"
  "noise|--osc 'white -12dB' --osc 'pink -12dB' --osc 'pink -20dB'"
  "tied|--osc 'sine 200:2000 log -10dB' --osc 'sine +5 -10dB' --osc 'triangle x3 -14dB' --osc 'square x2 -20dB'"
  "left-only|--osc 'sine 1000 -6dB left' --osc 'pink -20dB left'"
  "right-only|--osc 'triangle 500:1500 -6dB right' --osc 'white -24dB right'"
)
for preset in "$root"/examples/*.toml; do
  for memory in 1 2; do
    banks+=("$(basename "$preset" .toml) $memory|'$preset' --memory $memory")
  done
done
variants=("s16|--format s16" "s24|--format s24" "f32|--format f32"
          "s16 precise|--format s16 --precise" "s24 precise|--format s24 --precise"
          "f32 precise|--format f32 --precise")

echo "== Renders, arm64 under qemu against x86-64 (1.5 s at 48000 Hz each)"
printf '%-24s' "bank"
for v in "${variants[@]}"; do printf ' %-12s' "${v%%|*}"; done
printf '\n'
failed=0
differences=()
n=0
for bank in "${banks[@]}"; do
  name=${bank%%|*}
  printf '%-24s' "$name"
  for v in "${variants[@]}"; do
    n=$((n + 1))
    eval "args=(${bank#*|} ${v#*|} --rate 48000 --duration 1.5)"
    a="$out/$n-arm64.wav" b="$out/$n-x86-64.wav"
    "${qemu[@]}" "$arm_cli" render "${args[@]}" -o "$a" >/dev/null
    "$native_cli" render "${args[@]}" -o "$b" >/dev/null
    if cmp -s "$a" "$b"; then
      printf ' %-12s' "same"
    else
      printf ' %-12s' "DIFFERENT"
      failed=$((failed + 1))
      differences+=("$name, ${v%%|*}: $(cmp "$a" "$b" 2>&1 | head -1)")
    fi
  done
  printf '\n'
done
if [ "$failed" -gt 0 ]; then
  echo "FAILED: $failed of $n renders differ between arm64 and x86-64:" >&2
  printf '  %s\n' "${differences[@]}" >&2
  exit 1
fi
echo "All $n renders are the same byte for byte on arm64 and x86-64."
