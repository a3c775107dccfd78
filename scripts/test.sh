#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and its tests and runs the
# suite: the unit tests, the window tests, the tests against a real sound
# server, the install and package tests and the fuzz targets for a few seconds.
# Arguments go to ctest, e.g. `scripts/test.sh -L unit` for the quick loop.
# The longer checks (sanitizers, Clang, arm64) are .ci/run's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build"
# The benchmarks are not part of the suite; .ci/run builds them in its Clang build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
