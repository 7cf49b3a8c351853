#!/usr/bin/env bash
# Downloads Debian's source package PACKAGE (the version of this system's suite, or VERSION) into
# DIR, as root: adds source entries beside the binary ones of debian.sources when the machine has
# none (same archives, same suites), and fetches the .dsc, the original tarballs and Debian's
# changes; with "changes" as third argument only Debian's changes (the .debian.tar.xz), checked
# against the hash that the archive's index gives.
# Usage: scripts/package/debian-source.sh PACKAGE[=VERSION] DIR [changes]
. "$(dirname "$0")/../lib.sh"
package=$1
dir=$2
what=${3:-all}

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  [ -f /etc/apt/sources.list.d/debian.sources ] || {
    echo "no /etc/apt/sources.list.d/debian.sources to take the source entries from" >&2
    exit 1
  }
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >/etc/apt/sources.list.d/debian-src.sources
  apt-get update -qq
fi
install_missing dpkg-dev xz-utils
mkdir -p "$dir"
cd "$dir"
if [ "$what" = changes ]; then
  # One line per file: 'URI' NAME SIZE SHA256:HASH
  line=$(apt-get source --print-uris -qq "$package" | grep "\.debian\.tar\.[a-z]*' " | head -n 1)
  [ -n "$line" ] || { echo "no Debian changes of $package in the archive's index" >&2; exit 1; }
  read -r uri name _ hash <<<"$line"
  /usr/lib/apt/apt-helper download-file "${uri//\'/}" "$dir/$name" "$hash" >"$dir/$name.log" 2>&1 ||
    { cat "$dir/$name.log" >&2; echo "could not download $uri" >&2; exit 1; }
  rm -f "$dir/$name.log"
  exit 0
fi
# apt fetches as root here: the folder need not be open to its own user.
apt-get source --download-only -qq "$package" 2>&1 | grep -v 'unsandboxed as root' || true
ls "$dir"/"${package%%=*}"_*.dsc >/dev/null
