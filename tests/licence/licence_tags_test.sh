#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first lines (after a #! line or
# an XML declaration) as an SPDX tag: C++, CMake, shell, Python, the window
# definitions, the help pages and the metadata.
#   licence_tags_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
tag='SPDX-License-Identifier: GPL-3.0-or-later'
missing=0
while IFS= read -r -d '' file; do
  if ! head -n 3 "$file" | grep -qF "$tag"; then
    echo "no licence tag: $file"
    missing=$((missing + 1))
  fi
done < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \
           \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' -o -name CMakeLists.txt \
              -o -name '*.cmake' -o -name '*.sh' -o -name '*.py' -o -name '*.ui' \
              -o -name '*.html' -o -name '*.html.in' -o -name '*.xml' -o -name '*.xml.in' \) \
           -print0)
[ "$missing" -eq 0 ] || { echo "$missing files without the licence tag"; exit 1; }
echo "every source file carries the licence tag"
