#!/usr/bin/env bash
# Fuzzes the preset file reader with libFuzzer for a bounded time.
#
#   tests/fuzz/run_preset_fuzz.sh [SECONDS] [BUILD_DIR]
#
# Builds tests/fuzz/preset_reader_fuzz.cpp with clang++ (-fsanitize=fuzzer,
# address,undefined; Debian packages clang and libclang-rt-14-dev) into
# BUILD_DIR (default: build-fuzz in the repository), then runs it
# for SECONDS (default 20) on a scratch copy of the seeds in
# tests/fuzz/preset_corpus, so the committed seeds stay as they are. Exits 0
# when no input crashed, read out of bounds, or broke the reader's promises
# (a refused file changes nothing; an accepted one round-trips byte for byte).
# A crashing input is left in BUILD_DIR as crash-*.
#
# ctest runs it for 10 s when clang and its fuzzer runtime are installed
# (tests/files/CMakeLists.txt); the build takes about 5 s more.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}
mkdir -p "$build"
clangxx=$(command -v clang++ || command -v clang++-14)

flags=(-std=c++20 -O1 -g -I"$root" -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Wall -Wextra)
"$clangxx" "${flags[@]}" -o "$build/preset_reader_fuzz" \
    "$root/tests/fuzz/preset_reader_fuzz.cpp" \
    "$root/files/preset_file.cpp" "$root/files/memory_presets.cpp" \
    "$root/files/ansi_text.cpp" "$root/files/atomic_file.cpp" \
    "$root/engine/oscillator_bank.cpp" "$root/engine/uniform_random.cpp"

corpus="$build/preset_corpus"
rm -rf "$corpus"
cp -r "$root/tests/fuzz/preset_corpus" "$corpus"
cd "$build"
"$build/preset_reader_fuzz" -max_total_time="$seconds" -max_len=8192 \
    -print_final_stats=1 "$corpus"
