#!/usr/bin/env bash
# The Debian package as a user meets it (Debian 12, as root): builds it, runs lintian on it (no
# errors allowed), installs it with apt-get, checks that the installed programs carry the
# distribution's hardening, runs the installed command (--version and a merge of a demo that the
# installed demo maker writes), starts the installed window under Xvfb from its menu entry's
# Exec line and leaves it by "Выход", then removes the package and checks that none of its files
# are left.
. "$(dirname "$0")/../lib.sh"
cd "$root"
install_missing lintian devscripts xvfb xauth x11-utils xdotool

package=$(bash scripts/package/package-deb.sh)
echo "== $package: $(du -k "$package" | cut -f1) KB"
lintian --fail-on error "$package" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$package" >/dev/null 2>&1 || { echo "lintian finds errors" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  stop_display
  dpkg -s pu3merge >/dev/null 2>&1 && apt-get remove -y -qq --purge pu3merge >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$package" >/dev/null
files=$(dpkg -L pu3merge | while read -r f; do [ -f "$f" ] && echo "$f"; done)

# The programs with the protections of the distribution's hardening flags: hardening-check
# fails on one missing. Two of its checks are left out:
#  - control flow integrity (-fcf-protection), which Debian 12's flags do not give;
#  - the fortified functions. The programs call read, memcpy and memmove of libc only on buffers
#    whose size the compiler cannot see (the pack file's read buffer, Qt's containers), where the
#    fortified headers call the plain functions; hardening-check, finding no checked call, says
#    "no, only unprotected functions found" with -D_FORTIFY_SOURCE=2 as without it. That every
#    source of the two programs was compiled with it is checked in the build's commands instead.
for program in /usr/bin/pu3merge /usr/bin/pu3merge-cli /usr/bin/pu3merge-demo; do
  hardening-check --quiet --nocfprotection --nofortify "$program" ||
    { echo "$program lacks a protection of the hardening flags" >&2; exit 1; }
done
compiles=$(ninja -C "$(dirname "$package")" -t commands pu3merge pu3merge-cli pu3merge-demo |
             grep -- ' -c ')
unfortified=$(grep -v -- ' -D_FORTIFY_SOURCE=[1-9]' <<<"$compiles" || true)
[ -n "$compiles" ] && [ -z "$unfortified" ] ||
  { echo "compiled without -D_FORTIFY_SOURCE: $unfortified" >&2; exit 1; }

[ "$(command -v pu3merge-cli)" = /usr/bin/pu3merge-cli ]
# The licence and the changelog that CHANGELOG.md gives the package.
grep -q '^License: MIT$' /usr/share/doc/pu3merge/copyright
zcat /usr/share/doc/pu3merge/changelog.gz | head -n 1 | grep -q "^pu3merge ($(project_version))"
pu3merge-cli --version | grep -qx "pu3merge-cli $(dpkg-query -W -f '${Version}' pu3merge)"
# The demo as a user of the package makes it, with its manual page there.
pu3merge-demo "$work/demo"
dpkg -L pu3merge | grep -qx /usr/share/man/man1/pu3merge-demo.1.gz
APPDATA=$work/appdata pu3merge-cli --db "$work/demo/data.db" --pack "$work/demo/pack.txt" \
  --keep-months 3 --confirm-name yes > "$work/merge.log"
grep -q '^Итого:' "$work/merge.log"
ls "$work"/demo/*.bak >/dev/null

# The window, started as the menu starts it; its log folder is made at the exit.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/pu3merge.desktop)
set_up_display
set_up_window "$work/appdata" $exec_line
click exitButton    # "Выход"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then echo "the window did not close" >&2; exit 1; fi
app_pid=
[ -s "$work/appdata/Quorvine/log.txt" ] || { echo "no log written at the exit" >&2; exit 1; }

apt-get remove -y -qq --purge pu3merge >/dev/null
left=$(for f in $files; do [ -e "$f" ] && echo "$f"; done || true)
[ -z "$left" ] || { echo "left after removal: $left" >&2; exit 1; }
echo "Debian package: built, lintian without errors, installed, run, removed cleanly"
