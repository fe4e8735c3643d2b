#!/usr/bin/env bash
# Builds the Debian package (dpkg-buildpackage -us -uc -b) from a copy of the
# tree in DIR (default build/deb), so that what the build leaves (the
# package's own build folder, debian/orvanto, the .deb and .changes beside
# the copy) stays out of the tree; then runs lintian on it, which must
# report no error. The .deb is DIR/orvanto_*.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/deb}
src="$out/orvanto"
rm -rf "$out"
mkdir -p "$src"
# The tracked files and the new ones not ignored: what a commit would hold.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$src"
fi
(cd "$src" && dpkg-buildpackage -us -uc -b)
deb=$(ls "$out"/orvanto_*.deb | grep -v dbgsym | head -n 1)
echo "build-deb: $deb"
# lintian's exit is non-zero on an error; its warnings are shown.
lintian --fail-on error --info "$out"/orvanto_*.changes
