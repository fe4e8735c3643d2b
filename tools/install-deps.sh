#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing ORVANTO.
# Does nothing when everything is present.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd make || need+=(make)
have_cmd pkg-config || need+=(pkg-config)
have_cmd tmux || need+=(tmux)
have_cmd screen || need+=(screen)
have_cmd clang++ || need+=(clang)
have_cmd groff || need+=(groff-base)
# faketime: a test runs the program under it. zlib1g-dev: the archive
# reader checks gzip members with it. libxxhash-dev: the content
# check hashes with it; xxhash: its xxhsum is that benchmark's yardstick.
for p in libgtest-dev libgmock-dev libvterm-dev libarchive-dev libclang-rt-14-dev \
  libncurses-dev faketime zlib1g-dev libxxhash-dev xxhash; do
  have_pkg "$p" || need+=("$p")
done
# unar: lsar and unar read the ARJ, ARC, PAK and ZOO archives libarchive
# does not; arj and p7zip-full write the tests' ARJ and 7z archives; unzip
# is the archive test benchmark's yardstick.
for p in unar arj p7zip-full unzip; do
  have_pkg "$p" || need+=("$p")
done

# The Debian package: dpkg-buildpackage with debhelper, lintian to check it;
# bash runs the completion's test.
for p in dpkg-dev debhelper lintian bash-completion; do
  have_pkg "$p" || need+=("$p")
done

[ ${#need[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if have_cmd sudo; then SUDO=sudo; else
    echo "install-deps: missing ${need[*]} and not root; install them first" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${need[@]}" >/dev/null
