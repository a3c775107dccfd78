#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The checks that follow the normal suite in scripts/test.sh:
#  1. the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
#     every report halting the test that caused it (build-asan);
#  2. the audio and streaming tests, where the device thread meets the event
#     loop, built with ThreadSanitizer (build-tsan), and then a race planted in
#     the stream code, which must be reported on both services.
# The fuzz targets already ran briefly inside the normal suite (label fuzz);
# tests/fuzz/run_fuzz.sh runs them longer by hand.
#
#   scripts/check_sanitizers.sh [asan|tsan]...   (default: both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
supp="$root/scripts/sanitizers"
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(asan tsan)

configure() { # build dir, sanitizers
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_SANITIZE="$2" -DORVANE_BUILD_BENCH=OFF >/dev/null
}

for check in "${checks[@]}"; do
  case "$check" in
    asan)
      build="$root/build-asan"
      configure "$build" address,undefined
      cmake --build "$build"
      echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
      # No strict_string_checks: with it the strndup interceptor reads a
      # counted, unterminated name of libxkbcommon-x11 to its end and stops
      # every program started on an X display before our code runs.
      ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1" \
      LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        ctest --test-dir "$build" --output-on-failure --timeout 900 -LE fuzz
      ;;
    tsan)
      build="$root/build-tsan"
      configure "$build" thread
      targets=(audio_component_tests audio_playback_tests platform_alsa_file_tests
               planted_race_check)
      cmake --build "$build" --target "${targets[@]}"
      echo "== ThreadSanitizer: the audio and streaming tests"
      # The rule: a race is ours to fix when ThreadSanitizer saw both of its
      # accesses in instrumented code. The system libraries below us (the sound
      # server's client library, ALSA and its plugins, Qt) are not instrumented
      # and order their threads with atomics it cannot see, so what their
      # intercepted calls touch is left out (ignore_noninstrumented_modules);
      # their locks still count. See tsan.supp.
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"
      export QT_QPA_PLATFORM=offscreen
      "$build/tests/audio/audio_component_tests"
      # Races are the question here. The byte-exact comparisons of what the
      # sink heard are left to the other runs: ThreadSanitizer slows the device
      # thread so much that the first frames of a fresh server can be late, and
      # the pause test's search for its gap takes minutes under it.
      "$build/tests/audio/audio_playback_tests" \
        --gtest_filter='-*ReachesTheSinkByteForByte*:*PauseHoldsEveryFrameBack*'

      "$build/tests/platform/platform_alsa_file_tests"

      echo "== ThreadSanitizer: a race planted in the stream code must be reported"
      for backend in alsa pulse; do
        planted_log="$build/planted_race_$backend.log"
        status=0
        "$build/tests/audio/planted_race_check" "$backend" >"$planted_log" 2>&1 || status=$?
        if [ "$status" -ne 66 ] ||
           ! grep -q "WARNING: ThreadSanitizer: data race" "$planted_log" ||
           ! grep -q "planted_race.h" "$planted_log"; then
          cat "$planted_log" >&2
          echo "the race planted in the $backend stream went unreported (exit $status)" >&2
          exit 1
        fi
        echo "   $backend: reported, as it must be"
      done
      ;;
    *) echo "unknown check '$check' (asan or tsan)" >&2; exit 2 ;;
  esac
done
