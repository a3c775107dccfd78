#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the project needs to build, test and run,
# and the packages given as arguments (a check's own, such as another
# architecture's `name:arch`, whose architecture is added first).
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core
  libasound2-dev libasound2-plugins libpulse-dev
  pulseaudio pulseaudio-utils
  xvfb xauth xdotool
  desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  librsvg2-bin man-db file
  lintian imagemagick
  sox libtomlplusplus-dev libfftw3-dev
  clang libclang-rt-14-dev
)

packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
for p in "${missing[@]}"; do
  arch=${p#*:}
  if [ "$arch" != "$p" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
