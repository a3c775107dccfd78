#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one libFuzzer target and runs it for a bounded time.
#
#   tests/fuzz/run_fuzz.sh TARGET [SECONDS] [BUILD_DIR] [libFuzzer options...]
#
# TARGET is preset_reader (the preset file reader) or synthesis_diff (a
# recalled bank through the run preparation and every synthesis path,
# compared with the plain evaluation). Builds tests/fuzz/TARGET_fuzz.cpp with
# clang++ (-fsanitize=fuzzer,address,undefined; Debian packages clang and
# libclang-rt-14-dev) into BUILD_DIR (default: build-fuzz in the repository),
# then runs it for SECONDS (default 20) on a scratch copy of the seeds in
# tests/fuzz/TARGET_corpus, so the committed seeds stay as they are. Further
# arguments go to libFuzzer (for example -jobs=2 -workers=2). Exits 0 when no
# input crashed, broke a sanitizer's rule or broke the target's promise; a
# failing input is left in BUILD_DIR as crash-* (replay it with
# BUILD_DIR/TARGET_fuzz crash-*).
set -euo pipefail
target=${1:?which target: preset_reader or synthesis_diff}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${3:-$root/build-fuzz}
shift $(( $# < 3 ? $# : 3 ))
mkdir -p "$build"
clangxx=$(command -v clang++ || command -v clang++-14)

case "$target" in
  preset_reader)
    sources=("$root"/files/{preset_file,memory_presets,ansi_text,atomic_file,in_place_write}.cpp
             "$root"/engine/{oscillator_bank,uniform_random}.cpp) ;;
  synthesis_diff)
    # The AVX2 kernels on x86-64, the portable ones alone elsewhere.
    cpu_sources=("$root"/engine/generic_cpu/*.cpp)
    [ "$(uname -m)" = x86_64 ] && cpu_sources=("$root"/engine/x86_64/*.cpp)
    sources=("$root"/files/{memory_presets,ansi_text}.cpp "$root"/engine/*.cpp "${cpu_sources[@]}") ;;
  *) echo "unknown fuzz target '$target'" >&2; exit 2 ;;
esac

# The synthesis rounds every stored value to float as written: no contraction.
flags=(-std=c++20 -O1 -g -I"$root" -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -ffp-contract=off -fno-fast-math -Wall -Wextra)
objects=()
mkdir -p "$build/objects"
for source in "$root/tests/fuzz/${target}_fuzz.cpp" "${sources[@]}"; do
  relative=${source#"$root"/}
  object="$build/objects/${relative//\//_}.o"
  "$clangxx" "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
"$clangxx" "${flags[@]}" -o "$build/${target}_fuzz" "${objects[@]}"

corpus="$build/${target}_corpus"
rm -rf "$corpus"
cp -r "$root/tests/fuzz/${target}_corpus" "$corpus"
cd "$build"
"$build/${target}_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    "$@" "$corpus"
