#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# sanitizer checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
(cd "$build" && ctest --output-on-failure --timeout 600 "$@")
# Then the sanitizer builds (see README, Checks); a run limited by ctest
# arguments (test.sh -R ...) leaves them out.
if [ $# -eq 0 ]; then
  bash "$root/scripts/check_sanitizers.sh"
fi
