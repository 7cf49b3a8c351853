#!/usr/bin/env bash
# Writes the Debian changelog of the package from CHANGELOG.md, newest version first: each
# "## VERSION (YYYY-MM-DD)" section becomes an entry, each "- " item a "  * " line.
set -euo pipefail
awk -v maintainer='The pu3merge developers <pu3merge@example.org>' '
  function close_entry() {
    if (version != "") {
      cmd = "date -u -R -d \"" day " 12:00\""
      cmd | getline stamp
      close(cmd)
      printf "\n -- %s  %s\n", maintainer, stamp
    }
  }
  /^## [0-9]/ {
    close_entry()
    if (version != "") printf "\n"
    version = $2
    day = $3
    gsub(/[()]/, "", day)
    printf "pu3merge (%s) unstable; urgency=medium\n\n", version
    next
  }
  version == "" { next }
  /^- / { sub(/^- /, "  * "); print; next }
  /^  [^ ]/ { sub(/^  /, "    "); print; next }
  END { close_entry() }
' "$(dirname "$0")/../CHANGELOG.md"
