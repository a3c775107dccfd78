#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the install rules and checks its control
# fields and contents: the name and version apt installs it by, the runtime
# dependencies, the files of the program and its desktop integration under
# /usr, the copyright file and changelog Debian asks for, the hardening of the
# programs, and lintian's verdict (no error, no warning).
#
#   package_test.sh BUILD_DIR VERSION DEBIAN_REVISION
set -uo pipefail
build=$1
version=$2
package_version=$2-$3
source "$(dirname "$0")/check_steps.sh"

must cpack cpack --config "$build/CPackConfig.cmake" -B "$work"
debs=("$work"/orvane_"${package_version}"_*.deb)
[ -f "${debs[0]}" ] || { ls "$work" >&2; echo "FAILED: no orvane_${package_version}_*.deb" >&2; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$package_version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libasound2 libpulse0 libstdc++6 qt6-translations-l10n \
  libtomlplusplus3; do
  grep -q "\b$needed\b" <<< "$depends" || fail "Depends lacks $needed: $depends"
done
grep -q libasound2-plugins <<< "$(field Recommends)" || fail "Recommends: $(field Recommends)"

dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
doc=./usr/share/doc/orvane
for f in ./usr/bin/orvane ./usr/bin/orvane-cli \
  ./usr/share/applications/org.velstra.Orvane.desktop \
  ./usr/share/mime/packages/org.velstra.Orvane.xml \
  ./usr/share/metainfo/org.velstra.Orvane.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.velstra.Orvane.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.velstra.Orvane.png \
  ./usr/share/man/man1/orvane-cli.1.gz \
  $doc/copyright $doc/changelog.Debian.gz $doc/changelog.gz \
  $doc/examples/reference-1khz.toml $doc/examples/pink-noise.toml; do
  grep -qx -- "$f" "$work/contents" || fail "the package lacks $f"
done
grep -v '^\./usr/' "$work/contents" | grep -vx '\./' > "$work/outside" &&
  fail "files outside /usr: $(cat "$work/outside")"
# Debian keeps the licence's text once, in /usr/share/common-licenses.
grep -qx "$doc/COPYING" "$work/contents" && fail "the package holds the licence's full text"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
# The package's changelog speaks of this very package; the copyright file
# names the licence where Debian keeps it.
zcat "$root/$doc/changelog.Debian.gz" > "$work/changelog"
newest=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[ "$newest" = "$package_version" ] || fail "the changelog's newest entry is '$newest'"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/$doc/copyright" ||
  fail "the copyright file is not machine-readable"
grep -q '/usr/share/common-licenses/GPL-3' "$root/$doc/copyright" ||
  fail "the copyright file does not point to the GPL's text"

# Every program is stripped and built as Debian builds its own: position
# independent, with read-only relocations bound at start, the stack protector
# and the fortified library calls.
programs=("$root/usr/bin/orvane" "$root/usr/bin/orvane-cli" "$root"/usr/libexec/orvane/*)
for program in "${programs[@]}"; do
  name=${program#"$root"}
  file -b "$program" | grep -q ', stripped' || fail "$name is not stripped"
  readelf -SW "$program" | grep -q '\.comment' && fail "$name keeps a .comment section"
  readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$name is not position independent"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
  readelf -dW "$program" | grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' || fail "$name is not bound at start"
  readelf --dyn-syms -W "$program" > "$work/symbols"
  grep -q '__stack_chk_fail' "$work/symbols" || fail "$name has no stack protector"
  grep -q '__[a-z_]*_chk@' "$work/symbols" || fail "$name calls no fortified function"
done

# The programs in the package run (stripped, without the build tree).
said=$("$root/usr/bin/orvane-cli" --version 2>&1)
[ "$said" = "$version" ] || fail "the packaged orvane-cli --version says '$said'"

# lintian, with every tag shown: no error, no warning. What lintian only
# notes (I:, P:) is shown, not failed on.
if command -v lintian > /dev/null; then
  lintian --pedantic --display-info --display-experimental "$deb" > "$work/lintian.txt" 2>&1
  lintian_status=$?
  grep -v '^running with root privileges' "$work/lintian.txt" | sed 's/^/    lintian: /'
  if grep -q '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian reports errors or warnings"
  elif [ $lintian_status -ne 0 ]; then
    fail "lintian ended with status $lintian_status"
  fi
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

verdict package
