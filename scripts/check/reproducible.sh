#!/usr/bin/env bash
# Builds the last commit twice, as two people would: from two clones in folders of other names
# and depths, one after the other, with another umask and time zone, and compares what each
# gives out: the Debian package, the Windows zip and the installer (unsigned). Each is the same
# bytes or the difference is explained by diffoscope, whose report is kept. Run before a release
# (CONTRIBUTING.md); the test command does not build twice. Debian 12, as root; the Windows
# builds share the Qt and the libraries in the cache of scripts/package/build-windows.sh.
# Usage: scripts/check/reproducible.sh [WORK_DIR]   (a new folder under /tmp by default)
. "$(dirname "$0")/../lib.sh"
cd "$root"
install_missing git diffoscope-minimal

work=${1:-$(mktemp -d /tmp/pu3merge-reproducible.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "reproducible: the tree has changes that are not committed; the builds are of $commit"
version_of() { git -C "$root" show "$commit:CHANGELOG.md" | sed -n '/^## [0-9]/{s/^## \([0-9][0-9.]*\) .*/\1/p;q}'; }
version=$(version_of)

# build FOLDER UMASK TZ: a clone of the commit in FOLDER, packed there.
build() {
  git clone -q --no-hardlinks "$root" "$1"
  git -C "$1" checkout -q "$commit"
  # The clone's files are as new as the clone: only the commit's time may count.
  (
    cd "$1"
    umask "$2"
    export TZ=$3
    unset SOURCE_DATE_EPOCH
    scripts/package/package-deb.sh build-deb >"$work/$(basename "$1").deb.log" 2>&1 &&
      PU3_WINDOWS_TESTS=0 scripts/package/build-windows.sh build-windows \
        >"$work/$(basename "$1").windows.log" 2>&1
  ) || { echo "reproducible: the build in $1 failed: see $work/$(basename "$1").*.log" >&2; exit 1; }
}
first=$work/first/pu3merge
second=$work/second-build/a/deeper/folder/pu3merge-again
mkdir -p "$(dirname "$first")" "$(dirname "$second")"
echo "reproducible: building $commit in $first"
build "$first" 022 UTC
# Another minute on the clock at least, for anything that would stamp the time of the build.
sleep 61
echo "reproducible: building it again in $second"
build "$second" 002 Asia/Yekaterinburg

arch=$(dpkg --print-architecture)
differ=0
for file in "build-deb/pu3merge_${version}_${arch}.deb" \
            "build-windows/pu3merge-$version-windows-x64.zip" \
            "build-windows/pu3merge-$version-setup.exe"; do
  a=$first/$file
  b=$second/$file
  if cmp -s "$a" "$b"; then
    echo "reproducible: $(basename "$file") identical, sha256 $(sha256sum "$a" | cut -c1-16)…"
  else
    differ=1
    report=$work/$(basename "$file").diffoscope.txt
    diffoscope --text "$report" "$a" "$b" >/dev/null 2>&1 || true
    echo "reproducible: $(basename "$file") DIFFERS: $report"
  fi
done
exit $differ
