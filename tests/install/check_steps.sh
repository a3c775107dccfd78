# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install and package checks (sourced): a scratch folder that
# goes at exit, a failure count, and the closing verdict.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Runs a step whose failure makes the rest meaningless; shows its log.
must() { # must DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" > "$work/step.log" 2>&1 || { cat "$work/step.log" >&2; echo "FAILED: $what" >&2; exit 1; }
}
verdict() { # verdict WHAT
  if [ $failures -gt 0 ]; then
    echo "$failures failed" >&2
    exit 1
  fi
  echo "$1 checks passed"
}
