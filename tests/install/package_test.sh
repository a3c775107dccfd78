#!/usr/bin/env bash
# Builds the Debian package from the install rules and checks its control
# fields and contents: the name and version apt installs it by, the runtime
# dependencies, and the files of the program and its desktop integration under /usr.
#
#   package_test.sh BUILD_DIR
set -uo pipefail
build=$1
source "$(dirname "$0")/check_steps.sh"

must cpack cpack --config "$build/CPackConfig.cmake" -B "$work"
debs=("$work"/orvane_1.9_*.deb)
[ -f "${debs[0]}" ] || { ls "$work" >&2; echo "FAILED: no orvane_1.9_*.deb" >&2; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.9 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libasound2 libpulse0 libstdc++6 qt6-translations-l10n \
  libtomlplusplus3; do
  grep -q "\b$needed\b" <<< "$depends" || fail "Depends lacks $needed: $depends"
done
grep -q libasound2-plugins <<< "$(field Recommends)" || fail "Recommends: $(field Recommends)"

dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
for f in ./usr/bin/orvane ./usr/bin/orvane-cli \
  ./usr/share/applications/org.velstra.Orvane.desktop \
  ./usr/share/mime/packages/org.velstra.Orvane.xml \
  ./usr/share/metainfo/org.velstra.Orvane.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.velstra.Orvane.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.velstra.Orvane.png \
  ./usr/share/man/man1/orvane-cli.1.gz \
  ./usr/share/doc/orvane/examples/reference-1khz.toml \
  ./usr/share/doc/orvane/examples/pink-noise.toml; do
  grep -qx -- "$f" "$work/contents" || fail "the package lacks $f"
done
grep -v '^\./usr/' "$work/contents" | grep -vx '\./' > "$work/outside" &&
  fail "files outside /usr: $(cat "$work/outside")"

# The programs in the package run (stripped, without the build tree).
dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/orvane-cli" --version 2>&1)
[ "$version" = 1.9 ] || fail "the packaged orvane-cli --version says '$version'"

verdict package
