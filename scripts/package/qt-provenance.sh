# Sourced by build-qt-mingw.sh and build-windows.sh: where a Qt for MinGW-w64 comes from.
# build-qt-mingw.sh builds it from Debian's qt6-base source package, the version the host Qt was
# built from (so that the host's moc, rcc and uic fit it), with Debian's security patches
# (debian/patches/cve-*) applied, and writes PROVENANCE.txt at the top of the Qt it installs.
# build-windows.sh takes a Qt (its cache, or the one in ../shared/toolchains) only when that
# file names the source version and the patches that build-qt-mingw.sh would apply now.

# The version of Debian's qt6-base source package of the host Qt (6.4.2+dfsg-10).
qt_source_version() {
  dpkg-query -W -f '${source:Version}' qt6-base-dev
}

# Debian's security patches in an unpacked debian/ folder, in the order they are applied.
qt_security_patches() { # DEBIAN_FOLDER
  (cd "$1/patches" && ls cve-* 2>/dev/null | LC_ALL=C sort)
}

# The lines of PROVENANCE.txt that name the source and the patches.
qt_provenance_lines() { # SOURCE_VERSION [PATCH ...]
  local source=$1
  shift
  echo "source: Debian source package qt6-base $source (Qt's original sources)"
  echo "patches applied: $*"
}

# Those lines of a PROVENANCE.txt (from a file, or "-" for standard input); nothing without one.
qt_provenance_of() { # FILE
  [ "$1" = - ] || [ -f "$1" ] || return 0
  sed -n -e 's/ *$//' -e '/^source: /p' -e '/^patches applied: /p' "$1"
}

# The lines that build-qt-mingw.sh would write now. Reads Debian's changes of the source package
# (about 200 KB, not the sources) once per version, into CACHE.
qt_expected_provenance() { # CACHE SCRIPTS_FOLDER
  local version changes
  version=$(qt_source_version) || return 1
  changes=$1/qt6-base_$version.changes
  if [ ! -d "$changes/debian/patches" ]; then
    rm -rf "$changes.part"
    "$2/debian-source.sh" "qt6-base=$version" "$changes.part" changes >&2 || return 1
    tar xJf "$changes.part"/qt6-base_*.debian.tar.xz -C "$changes.part" debian/patches
    rm -rf "$changes"
    mv "$changes.part" "$changes"
  fi
  # shellcheck disable=SC2046
  qt_provenance_lines "$version" $(qt_security_patches "$changes/debian")
}
