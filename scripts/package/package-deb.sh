#!/usr/bin/env bash
# Makes the Debian package pu3merge_<version>_amd64.deb from a Release build (Debian 12, as
# root): the two programs and the demo maker in /usr/bin, the help document, the menu entry, the icon, the manual
# pages, the copyright and the changelog. Dependencies are found from the linked libraries;
# qt6-translations-l10n is added for the Russian dialogs. Prints the package's path.
# Usage: scripts/package/package-deb.sh [BUILD_DIR]   (default build-deb)
. "$(dirname "$0")/../lib.sh"
cd "$root"

install_missing cmake ninja-build g++ qt6-base-dev libsqlite3-dev libxlsxwriter-dev zlib1g-dev \
  dpkg-dev qt6-translations-l10n >&2

build=${1:-build-deb}
version=$(project_version)
# The resources' times in the programs and the files' times in the package: the last commit's.
export_source_date
arch=$(dpkg --print-architecture)
# Whoever makes a package for others names themselves as Debian's tools take it (DEBFULLNAME
# and DEBEMAIL, as dch reads them). The project has no mail address of its own, so a package
# made without them says so, in the reserved domain .invalid, where no mail can go astray.
if [ -n "${DEBEMAIL:-}" ]; then
  maintainer="${DEBFULLNAME:-pu3merge builder} <${DEBEMAIL}>"
else
  maintainer="The pu3merge developers <no-maintainer-address@pu3merge.invalid>"
fi

# The distribution's hardening flags, all of them (bindnow too), as a package built by its own
# tools would have them: the preprocessor's and the compiler's together, and the linker's given
# to CMake as cache entries, so that a run on an existing build folder takes them too (CMake
# reads LDFLAGS only when it first configures a folder).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPU3_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
      -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$build" --target pu3merge pu3merge-cli pu3merge-demo >&2

stage=$build/stage
rm -rf "$stage"
DESTDIR=$PWD/$stage cmake --install "$build" --strip >&2
doc=$stage/usr/share/doc/pu3merge
gzip -9n "$stage"/usr/share/man/man1/*.1
PU3_MAINTAINER=$maintainer /usr/bin/python3 scripts/package/debian-changelog.py >"$doc/changelog"
gzip -9n "$doc/changelog"
# Files and folders as a package holds them, whatever the umask of the machine.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

# The libraries the programs link, as Debian's package names with versions.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: pu3merge\n\nPackage: pu3merge\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$OLDPWD/$stage/usr/bin/pu3merge" \
            "$OLDPWD/$stage/usr/bin/pu3merge-cli" "$OLDPWD/$stage/usr/bin/pu3merge-demo" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: pu3merge
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends, qt6-translations-l10n
Section: misc
Priority: optional
Description: merge PU-3 pack files into draft packs of the VvodDPU database
 A desktop tool for accountants. It merges the data of a PU-3 pack file (a
 payer's yearly report on its employees: accruals and contributions per month,
 periods of experience) into a draft PU-3 pack kept in the SQLite database of
 the program VvodDPU, making a backup copy of the database first. The window
 pu3merge and the command pu3merge-cli do the same merge; a trial run shows
 what a merge would do without writing.
CONTROL
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

package=$build/pu3merge_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >&2
echo "$package"
