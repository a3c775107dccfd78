#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole project built with Clang in build-clang, warnings as errors, and
# its suite run there, as scripts/test.sh runs it with the default compiler:
# both compilers must build it cleanly and give the same samples (the
# comparison tests judge the synthesis paths against the plain evaluation).
# Left out: the fuzz targets (label fuzz), Clang builds of their own which
# the normal suite already runs, and the package test (see below). The
# benchmarks are built here (not run), as the normal suite leaves them out.
#
#   scripts/check_clang.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build-clang"
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Werror)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build"
echo "== Clang: the suite"
# The Debian package is made from the GCC build, as Debian builds it: its
# test (lintian's overrides, the fortified calls it counts) speaks of that
# build's programs, so it is left out here.
ctest --test-dir "$build" --output-on-failure --timeout 600 -LE fuzz -E '^debian_package$' "$@"
