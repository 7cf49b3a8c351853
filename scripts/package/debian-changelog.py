#!/usr/bin/env python3
"""Writes the Debian changelog of the package from CHANGELOG.md, newest version first.

Each "## VERSION (YYYY-MM-DD HH:MM)" section becomes an entry dated then (UTC), each "- " item a
"  * " item, wrapped to Debian's width.
"""

import email.utils
import os
import re
import sys
import textwrap
from datetime import datetime, timezone

# The package's maintainer, as scripts/package/package-deb.sh names them.
MAINTAINER = os.environ.get('PU3_MAINTAINER',
                            'The pu3merge developers <no-maintainer-address@pu3merge.invalid>')
changelog = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'CHANGELOG.md')
entries = []
for line in open(changelog, encoding='utf-8'):
    line = line.rstrip('\n')
    heading = re.match(r'^## (\d[\d.]*) \((\d{4}-\d\d-\d\d \d\d:\d\d)\)$', line)
    if heading:
        entries.append((heading.group(1), heading.group(2), []))
    elif line.startswith('## '):
        sys.exit(f'debian-changelog.py: a heading without "(YYYY-MM-DD HH:MM)": {line}')
    elif entries and line.startswith('- '):
        entries[-1][2].append(line[2:])
    elif entries and line.startswith('  ') and entries[-1][2]:
        entries[-1][2][-1] += ' ' + line.strip()

out = []
for version, moment, items in entries:
    out.append(f'pu3merge ({version}) unstable; urgency=medium\n')
    for item in items:
        out.append(textwrap.fill(item, width=78, initial_indent='  * ',
                                 subsequent_indent='    ', break_on_hyphens=False))
    stamp = datetime.strptime(moment, '%Y-%m-%d %H:%M').replace(tzinfo=timezone.utc)
    out.append(f'\n -- {MAINTAINER}  {email.utils.format_datetime(stamp)}\n')
sys.stdout.write('\n'.join(out))
