#!/usr/bin/env bash
# Downloads Debian's source package PACKAGE (the version of this system's suite) into DIR, as
# root: adds source entries beside the binary ones of debian.sources when the machine has none
# (same archives, same suites), and fetches the .dsc, the original tarballs and Debian's changes.
# Usage: scripts/debian-source.sh PACKAGE DIR
set -euo pipefail
package=$1
dir=$2

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  [ -f /etc/apt/sources.list.d/debian.sources ] || {
    echo "no /etc/apt/sources.list.d/debian.sources to take the source entries from" >&2
    exit 1
  }
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >/etc/apt/sources.list.d/debian-src.sources
  apt-get update -qq
fi
scripts_dir=$(cd "$(dirname "$0")" && pwd)
"$scripts_dir/install-missing.sh" dpkg-dev xz-utils
mkdir -p "$dir"
cd "$dir"
# apt fetches as root here: the folder need not be open to its own user.
apt-get source --download-only -qq "$package" 2>&1 | grep -v 'unsandboxed as root' || true
ls "$dir"/"${package}"_*.dsc >/dev/null
