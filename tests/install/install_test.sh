#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into temporary prefixes and checks what a desktop and a
# user get: the files in their freedesktop places (also under DESTDIR), the
# desktop entry, the AppStream metadata and the manual pages valid, the preset
# file type known and opened by Orvane, and the installed program starting
# with a preset file on a virtual display.
#
#   install_test.sh BUILD_DIR PRESET_FILE VERSION
set -uo pipefail
build=$1
preset=$2
version=$3
app_id=org.velstra.Orvane
icon_sizes=(16 22 24 32 48 64 128 256 512)

source "$(dirname "$0")/check_steps.sh"
check() { # check DESCRIPTION COMMAND...: the command must succeed
  local what=$1
  shift
  "$@" > "$work/out" 2>&1 || { fail "$what"; sed 's/^/    /' "$work/out" >&2; }
}

# --- installing: a prefix of its own, and the same under DESTDIR -------------
prefix=$work/prefix
must "cmake --install" cmake --install "$build" --prefix "$prefix"
DESTDIR=$work/stage must "cmake --install with DESTDIR" cmake --install "$build" --prefix /usr
[ -z "$(find "$work/stage" -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
  fail "DESTDIR: files outside DESTDIR/usr: $(ls "$work/stage")"

expected=(
  bin/orvane bin/orvane-cli libexec/orvane/orvane-cli-audio
  share/applications/$app_id.desktop
  share/mime/packages/$app_id.xml
  share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/orvane.1.gz share/man/man1/orvane-cli.1.gz
  share/doc/orvane/README.md share/doc/orvane/COPYING share/doc/orvane/changelog.gz
)
for example in "$(dirname "$0")"/../../examples/*.toml; do
  expected+=("share/doc/orvane/examples/$(basename "$example")")
done
for size in "${icon_sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for root in "$prefix" "$work/stage/usr"; do
  for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "not installed: $root/$f"
  done
  for f in bin/orvane bin/orvane-cli libexec/orvane/orvane-cli-audio; do
    [ -x "$root/$f" ] || fail "not executable: $root/$f"
  done
done
for size in "${icon_sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  file -b "$png" | grep -q "PNG image data, $size x $size," ||
    fail "icon of ${size}x$size is $(file -b "$png")"
done

# --- the files a desktop reads -------------------------------------------------
check "desktop-file-validate" desktop-file-validate "$prefix/share/applications/$app_id.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -q '<screenshot type="default">' "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream metadata has no screenshot"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream metadata has no release $version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream metadata names no licence"

for page in orvane orvane-cli; do
  man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
    "$prefix/share/man/man1/$page.1.gz" 2>&1 > "$work/$page.txt")
  [ -z "$man_warnings" ] || fail "man $page: $man_warnings"
  [ -s "$work/$page.txt" ] || fail "man $page: nothing rendered"
  grep -q "Orvane $version" "$work/$page.txt" || fail "man $page does not name version $version"
done
# Every option the tool knows is in its manual page.
"$prefix/bin/orvane-cli" --help > "$work/help.txt" 2>&1 || fail "orvane-cli --help"
for option in $(grep -o -- '--[a-z-]*\|-o\b' "$work/help.txt" | sort -u); do
  grep -q -- "$option" "$work/orvane-cli.txt" || fail "man orvane-cli lacks $option"
done
# The installed examples are presets the installed tool reads.
for example in "$prefix"/share/doc/orvane/examples/*.toml; do
  check "orvane-cli show $(basename "$example")" "$prefix/bin/orvane-cli" show "$example"
done
said=$("$prefix/bin/orvane-cli" --version)
[ "$said" = "$version" ] || fail "orvane-cli --version says '$said'"

# --- the preset file type, as a desktop without its own tools sees it -------------
check "update-mime-database" update-mime-database "$prefix/share/mime"
check "update-desktop-database" update-desktop-database "$prefix/share/applications"
export XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_DIRS=$work/config-dirs
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$work/files"
cp "$preset" "$work/files/presets.orv"
cp "$preset" "$work/files/presets-without-extension"
for file in presets.orv presets-without-extension; do
  type=$(xdg-mime query filetype "$work/files/$file" 2>&1)
  [ "$type" = application/x-orvane-preset ] || fail "xdg-mime query filetype $file: '$type'"
done
default=$(xdg-mime query default application/x-orvane-preset 2>&1)
[ "$default" = "$app_id.desktop" ] || fail "xdg-mime query default: '$default'"

# --- the installed program, started with a preset file ----------------------------
# The titles of the program's visible windows a moment after its start, one a
# line: the main window alone when the preset file loads, the message box
# alone (the main window follows once it is closed) when it does not. A
# program that ends early gives "(ended ...)" with its exit status and output.
visible_windows() { # visible_windows FILE
  # Xvfb picks a free display itself and names it once it accepts clients. A
  # number chosen beforehand (xvfb-run -a) races with other virtual displays
  # started at the same moment: the program may then find no display and abort.
  : > "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  local xvfb=$!
  for _ in $(seq 100); do
    [ "$(wc -l < "$work/display")" = 1 ] && break
    kill -0 $xvfb 2> /dev/null || break
    sleep 0.1
  done
  if [ "$(wc -l < "$work/display")" = 1 ]; then
    DISPLAY=:$(cat "$work/display") bash -c '
      "$1" "$2" > "$3/program.log" 2>&1 &
      pid=$!
      for _ in $(seq 100); do
        sleep 0.1
        kill -0 $pid 2> /dev/null || break
        [ -n "$(xdotool search --onlyvisible --pid $pid 2> /dev/null)" ] && break
      done
      sleep 1
      if kill -0 $pid 2> /dev/null; then
        for w in $(xdotool search --onlyvisible --pid $pid 2> /dev/null); do
          xdotool getwindowname $w
        done
      else
        wait $pid
        echo "(ended with exit status $?: $(tr "\n" " " < "$3/program.log"))"
      fi
      kill $pid 2> /dev/null
      wait $pid 2> /dev/null' _ "$prefix/bin/orvane" "$1" "$work"
  else
    echo "(no virtual display: $(tr '\n' ' ' < "$work/xvfb.log"))"
  fi
  kill $xvfb 2> /dev/null
  wait $xvfb 2> /dev/null
}
export QT_QPA_PLATFORM=xcb ORVANE_AUDIO_BACKEND=alsa ALSA_CONFIG_PATH=$work/asound.conf
# Sound goes nowhere: a null device that is always there.
printf 'pcm.!default { type null }\n' > "$ALSA_CONFIG_PATH"
printf 'not a preset' > "$work/files/broken.orv"
shown=$(visible_windows "$work/files/presets.orv")
[ "$shown" = "Orvane $version" ] || fail "started with a preset file, the windows are: '$shown'"
shown=$(visible_windows "$work/files/broken.orv")
[ -n "$shown" ] && ! grep -q '^(' <<< "$shown" && ! grep -qxF "Orvane $version" <<< "$shown" ||
  fail "started with a broken preset file, the windows are: '$shown' (a message box expected)"

verdict install
