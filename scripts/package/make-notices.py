#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for the Windows zip and installer from what was built.

Every file of the staging folder must belong to a part that the notices name: the project's own
files, Qt (its libraries, plugins and Russian texts), SQLite, and the MinGW-w64 runtime; a file of
no known part stops the build. libxlsxwriter and zlib are linked into the programs: their notices
come with the programs'. Nothing is written by hand about the libraries themselves:

- Qt: its provenance (PROVENANCE.txt of the Qt for MinGW: Debian's source package, the patches,
  the configure options), its licence texts (attributions/LICENSES), and each third-party
  component that the source's qt_attribution.json files name, unless the build leaves it out:
  the configuration headers of the installed Qt tell which features were built and with the
  bundled copy, the staging folder which plugins are shipped. A component of no known rule is
  named, to be on the safe side.
- The Russian texts of Qt, SQLite and the MinGW runtime: Debian's copyright files of the packages
  they come from, as installed on this machine, and the package versions.
- libxlsxwriter: the licence file of its source and Debian's copyright file, which the build put
  in XLSXWRITER_DIR beside the library; zlib: Debian's copyright file of its MinGW-w64 build.

Usage: make-notices.py QT_DIR STAGE_DIR VERSION OUTPUT XLSXWRITER_DIR
       make-notices.py --missing QT_DIR   prints the licence files that the attributions name
                                          and the Qt's attributions/ folder lacks
"""

import glob
import json
import os
import re
import subprocess
import sys

if sys.argv[1] == '--missing':
    QT_DIR = sys.argv[2]
else:
    QT_DIR, STAGE, VERSION, OUTPUT, XLSXWRITER_DIR = sys.argv[1:6]
ATTRIBUTIONS = os.path.join(QT_DIR, 'attributions')
RULE = '=' * 78


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read().rstrip() + '\n'


def package_version(package):
    return subprocess.run(['dpkg-query', '-W', '-f', '${Version}', package], check=True,
                          capture_output=True, text=True).stdout


def runtime_package(name):
    """The Debian package of a MinGW-w64 runtime DLL, found where the compiler takes it from."""
    path = subprocess.run(['x86_64-w64-mingw32-g++-posix', f'-print-file-name={name}'],
                          check=True, capture_output=True, text=True).stdout.strip()
    owner = subprocess.run(['dpkg', '-S', os.path.realpath(path)], check=True,
                           capture_output=True, text=True).stdout
    return owner.split(':')[0]


def shipped_files():
    files = []
    for folder, _, names in os.walk(STAGE):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), STAGE).replace(os.sep, '/'))
    return sorted(files)


# Which part each shipped file belongs to.
PARTS = [
    (r'^(pu3merge|pu3merge-cli)\.exe$|^help\.doc$|^LICENSE\.txt$|^THIRD-PARTY-NOTICES\.txt$',
     'pu3merge'),
    (r'^Qt6\w+\.dll$|^(platforms|styles|imageformats)/q\w+\.dll$', 'Qt'),
    (r'^translations/qtbase_\w+\.qm$', 'Qt translations'),
    (r'^sqlite3\.dll$', 'SQLite'),
    (r'^(libstdc\+\+-6|libgcc_s_seh-1)\.dll$', 'GCC runtime'),
    (r'^libwinpthread-1\.dll$', 'winpthreads'),
]


def part_of(path):
    for pattern, part in PARTS:
        if re.search(pattern, path):
            return part
    sys.exit(f'make-notices.py: {path} is shipped, but belongs to no part the notices name')


# The features of the installed Qt, from its configuration headers (1 built, -1 not).
def qt_features():
    features = {}
    for header in glob.glob(os.path.join(QT_DIR, 'include', '**', '*config*.h'), recursive=True):
        if os.path.basename(header) == 'qconfig-bootstrapped.h':
            continue  # the build tools' own configuration
        for match in re.finditer(r'#define QT_FEATURE_(\w+) (-?1)', read(header)):
            features[match.group(1)] = match.group(2) == '1'
    return features


def bundled(features, feature):
    return features.get(feature, False) and not features.get('system_' + feature, False)


def attribution_rules(features, files):
    """For each component Id: None when the build has it, else why it is left out."""
    on = lambda feature: None if features.get(feature) else f'the feature {feature} is not built'
    copy = lambda feature, name=None: (None if bundled(features, name or feature) else
                                       f'{feature}: not built, or the system\'s copy is used')
    shipped = lambda path: None if path in files else f'{path} is not shipped'
    never = lambda why: why
    pcre2 = (None if features.get('regularexpression') and not features.get('system_pcre2')
             else 'regularexpression: not built, or the system\'s PCRE2 is used')
    return {
        'extra-cmake-modules': never('part of Qt\'s build system, not of what it builds'),
        'kwin': never('part of Qt\'s build system, not of what it builds'),
        'VulkanMemoryAllocator': on('vulkan'),
        'android-native-style': never('Android only'),
        'android-gradle-wrapper': never('Android only'),
        'doubleconversion': copy('doubleconversion'),
        'easing': on('easingcurve'),
        'forkfd': never('Unix only'),
        'freetype': copy('freetype'),
        'freetype-zlib': copy('freetype'),
        'freetype-bdf': copy('freetype'),
        'freetype-pcf': copy('freetype'),
        'harfbuzz-ng': copy('harfbuzz'),
        'icc-sRGB-color-profile': on('pdf'),
        'libjpeg': shipped('imageformats/qjpeg.dll'),
        'libpng': copy('png'),
        'libpsl': on('network'),
        'md4c': copy('textmarkdownreader'),
        'pcre2': pcre2,
        'pcre2-sljit': pcre2,
        'pixman': never('ARM only (NEON)'),
        'tinycbor': None if features.get('cborstreamreader') or features.get(
            'cborstreamwriter') else 'CBOR streams not built',
        'vera_font': never('WebAssembly only'),
        'dejayvu': never('WebAssembly only'),
        'xcb-xinput': never('X11 only'),
        'zlib': None if not features.get('system_zlib') else 'the system\'s zlib is used',
        'qeventdispatcher_cf': never('macOS only'),
        'libdbus-1-headers': on('dbus'),
        'opengl-headers': on('opengl'),
        'opengl-es2-headers': on('opengl'),
        'aglfn': on('pdf'),
        'vulkan-xml-spec': on('vulkan'),
        'psl': on('network'),
        'cocoa-platform-plugin': never('macOS only'),
        'valgrind': shipped('Qt6Test.dll'),
        'cycle': shipped('Qt6Test.dll'),
        'linuxperf': shipped('Qt6Test.dll'),
        'catch2': never('Qt\'s own tests only'),
    }


def qt_components(files):
    features = qt_features()
    rules = attribution_rules(features, files)
    taken, left_out = [], []
    for entry, folder in attribution_entries():
        why = rules.get(entry.get('Id'))
        if why:
            left_out.append((entry, why))
        else:
            taken.append((entry, folder))
    return taken, left_out


def attribution_entries():
    for path in sorted(glob.glob(os.path.join(ATTRIBUTIONS, '**', 'qt_attribution.json'),
                                 recursive=True)):
        entries = json.loads(read(path), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            yield entry, os.path.dirname(path)


def licence_files(entry, folder):
    files = entry.get('LicenseFiles') or [entry.get('LicenseFile')]
    return [os.path.normpath(os.path.join(folder, name)) for name in filter(None, files)]


def licence_texts(entry, folder):
    texts = []
    for path in licence_files(entry, folder):
        if not os.path.isfile(path):
            sys.exit(f'make-notices.py: {path}, the licence of {entry.get("Name")}, is missing'
                     ' (make-notices.py --missing lists what to take from the sources)')
        texts.append(read(path))
    return texts


def dep5_paragraphs(path, wanted):
    """The paragraphs of a machine-readable copyright file whose Files name a wanted path, and
    the stand-alone licence paragraphs they refer to without a text of their own."""
    paragraphs = read(path).split('\n\n')
    chosen, licences = [], set()
    for paragraph in paragraphs:
        files = re.search(r'^Files:(.*(?:\n[ \t].*)*)', paragraph, re.M)
        if files and any(wanted(name) for name in files.group(1).split()):
            chosen.append(paragraph)
            licence = re.search(r'^License: (.*)$', paragraph, re.M)
            if licence and not re.search(r'^License: .*\n ', paragraph, re.M):
                licences.add(licence.group(1).strip())
    for paragraph in paragraphs:
        if paragraph.startswith('License: ') and paragraph[9:].split('\n')[0].strip() in licences:
            chosen.append(paragraph)
    return '\n\n'.join(chosen) + '\n'


def gcc_runtime_exception():
    text = read('/usr/share/doc/gcc-mingw-w64-base/copyright')
    start = text.index('GCC RUNTIME LIBRARY EXCEPTION')
    end = text.index('requirements of the license of GCC.', start) + len(
        'requirements of the license of GCC.')
    return text[start:end] + '\n'


def section(title):
    return f'\n\n{RULE}\n{title}\n{RULE}\n\n'


def main():
    files = shipped_files()
    parts = {}
    for path in files:
        parts.setdefault(part_of(path), []).append(path)
    provenance = read(os.path.join(QT_DIR, 'PROVENANCE.txt'))
    qt_version = re.search(r'qt6-base (\S+)', provenance).group(1)
    taken, left_out = qt_components(files)

    out = []
    out.append(f'pu3merge {VERSION}: third-party notices\n'
               'Объединение пачек ПУ-3: сведения о сторонних компонентах и их лицензиях\n\n'
               'pu3merge itself is under the MIT licence (LICENSE.txt). Beside its own files the\n'
               'program folder holds the libraries below, each under its own licence. The texts of\n'
               'the GNU licences that several of them refer to are at the end of this file.\n')

    out.append(section('The files and what they are'))
    names = {
        'pu3merge': 'pu3merge, MIT licence (LICENSE.txt); the icon was drawn for the project',
        'programs': 'pu3merge, MIT licence (LICENSE.txt), with libxlsxwriter and zlib linked in '
                    '(see "libxlsxwriter and zlib")',
        'Qt': f'Qt {qt_version.split("+")[0]}, LGPL-3.0 (see "Qt" below)',
        'Qt translations': 'Qt\'s Russian texts, GPL-3.0 with the Qt GPL exception 1.0 '
                           '(see "Qt\'s Russian texts")',
        'SQLite': 'SQLite, public domain (see "SQLite")',
        'GCC runtime': 'the GCC runtime libraries, GPL-3.0 with the GCC Runtime Library '
                       'Exception 3.1 (see "The GCC runtime")',
        'winpthreads': 'MinGW-w64 winpthreads, MIT (expat) and BSD licences (see "winpthreads")',
    }
    for path in files:
        part = part_of(path)
        if part == 'pu3merge' and path.endswith('.exe'):
            part = 'programs'
        out.append(f'{path}\n    {names[part]}\n')

    if 'Qt' in parts:
        out.append(section('Qt'))
        out.append(
            'The Qt libraries and plugins (' + ', '.join(parts['Qt']) + ') are Qt '
            f'{qt_version.split("+")[0]}, (c) The Qt Company Ltd. and other contributors, used under\n'
            'the GNU Lesser General Public License version 3 (LGPL-3.0; its text and that of the\n'
            'GNU GPL version 3, to which it refers, are at the end of this file).\n\n'
            'They are unchanged Qt libraries, linked dynamically: you may replace them with your\n'
            'own build of the same Qt version (built for MinGW-w64, 64 bits, with the same\n'
            'configure options) by putting your DLLs in the place of these ones. The source code\n'
            'is Debian\'s qt6-base source package of the version below (Qt\'s original sources\n'
            'with the patches named), from Debian\'s archive (https://deb.debian.org/debian/pool/\n'
            'main/q/qt6-base/, older versions at https://snapshot.debian.org/package/qt6-base/).\n'
            'The build that made these files:\n\n')
        out.append(''.join('    ' + line + '\n' for line in provenance.splitlines()))
        out.append('\nThe third-party components that these Qt libraries contain, as Qt\'s sources name\n'
                   'them (qt_attribution.json), with their licences:\n')
        for entry, folder in taken:
            out.append(f'\n--- {entry.get("Name")} ({entry.get("Id")})'
                       f'{" " + entry["Version"] if entry.get("Version") else ""}\n')
            for key in ('QtUsage', 'Homepage', 'License', 'Copyright'):
                if entry.get(key):
                    value = entry[key] if isinstance(entry[key], str) else '\n'.join(entry[key])
                    out.append(f'{key}: {value.strip()}\n')
            for text in licence_texts(entry, folder):
                out.append('\n' + text)
        out.append('\nLeft out, as the build does not contain them: ' + '; '.join(
            f'{entry.get("Name")} ({why})' for entry, why in left_out) + '.\n')

    if 'Qt translations' in parts:
        out.append(section('Qt\'s Russian texts'))
        path = '/usr/share/doc/qt6-translations-l10n/copyright'
        out.append(', '.join(parts['Qt translations']) + ' from Debian\'s package '
                   f'qt6-translations-l10n {package_version("qt6-translations-l10n")}; its copyright '
                   'file:\n\n' + read(path))

    if 'SQLite' in parts:
        out.append(section('SQLite'))
        out.append(f'sqlite3.dll is SQLite {package_version("libsqlite3-dev").split("-")[0]}, built '
                   'from Debian\'s sqlite3 source package '
                   f'{package_version("libsqlite3-dev")} with Debian\'s changes and compile options.\n'
                   'Its author placed it in the public domain:\n\n'
                   '    The author disclaims copyright to this source code. In place of a legal\n'
                   '    notice, here is a blessing:\n'
                   '        May you do good and not evil.\n'
                   '        May you find forgiveness for yourself and forgive others.\n'
                   '        May you share freely, never taking more than you give.\n\n'
                   'Debian\'s copyright file of the package:\n\n'
                   + read('/usr/share/doc/libsqlite3-0/copyright'))

    programs = [path for path in parts.get('pu3merge', []) if path.endswith('.exe')]
    if programs:
        out.append(section('libxlsxwriter and zlib'))
        version = subprocess.run(['dpkg-query', '-W', '-f', '${source:Version}',
                                  'libxlsxwriter-dev'], check=True, capture_output=True,
                                 text=True).stdout
        zlib = package_version('libz-mingw-w64-dev')
        out.append(' and '.join(programs) + f' contain libxlsxwriter {version.split("-")[0]}, which '
                   'writes the workbooks for Excel,\nlinked in statically. It is built from '
                   f'Debian\'s libxlsxwriter source package {version} with its own\nminizip, MD5 '
                   'and emyg_dtoa, and tmpfileplus, whose licence is the Mozilla Public License '
                   '2.0:\nits source code, as that of the whole library, is in that source '
                   'package in Debian\'s\narchive (https://deb.debian.org/debian/pool/main/libx/'
                   'libxlsxwriter/, older versions at\nhttps://snapshot.debian.org/package/'
                   'libxlsxwriter/). The library\'s licence file, then Debian\'s\ncopyright '
                   'file of the package:\n\n'
                   + read(os.path.join(XLSXWRITER_DIR, 'License.txt')) + '\n'
                   + read(os.path.join(XLSXWRITER_DIR, 'copyright')))
        out.append(f'\nThey also contain zlib, from Debian\'s package libz-mingw-w64-dev {zlib}; its '
                   'copyright file:\n\n' + read('/usr/share/doc/libz-mingw-w64-dev/copyright'))
        out.append('\nThe Mozilla Public License 2.0, under which tmpfileplus is:\n\n'
                   + read('/usr/share/common-licenses/MPL-2.0'))

    if 'GCC runtime' in parts:
        out.append(section('The GCC runtime'))
        package = runtime_package('libstdc++-6.dll')
        ssp = runtime_package('libssp.a')
        out.append(', '.join(parts['GCC runtime']) + ' are the runtime libraries of GCC '
                   f'(Debian\'s package {package} {package_version(package)}),\n'
                   '(c) Free Software Foundation, Inc., under the GNU General Public License version 3\n'
                   'or later with the GCC Runtime Library Exception 3.1, below. Their source code is\n'
                   'Debian\'s gcc-mingw-w64 source package of that version, from Debian\'s archive\n'
                   '(https://deb.debian.org/debian/pool/main/g/gcc-mingw-w64/, older versions at\n'
                   'https://snapshot.debian.org/package/gcc-mingw-w64/).\n\n'
                   'pu3merge.exe, pu3merge-cli.exe and sqlite3.dll contain GCC\'s libssp (the stack\n'
                   'protector and the checked memory and string functions), linked in from its archive\n'
                   f'in Debian\'s package {ssp} {package_version(ssp)}, of the same source\n'
                   'package, under the same licence and exception.\n\n'
                   + gcc_runtime_exception())

    if 'winpthreads' in parts:
        out.append(section('winpthreads'))
        package = runtime_package('libwinpthread-1.dll')
        out.append('libwinpthread-1.dll is the winpthreads library of MinGW-w64 (Debian\'s package '
                   f'{package} {package_version(package)}).\nThe parts of Debian\'s copyright file '
                   'of the package that concern it:\n\n'
                   + dep5_paragraphs(f'/usr/share/doc/{package}/copyright',
                                     lambda name: name.startswith('mingw-w64-libraries/'
                                                                  'winpthreads/')
                                     and 'tests_pthread' not in name))

    out.append(section('The installer'))
    out.append('The installer and its uninstaller (uninstall.exe) are made with NSIS, the Nullsoft\n'
               'Scriptable Install System, under the zlib/libpng licence (https://nsis.sf.io).\n')

    out.append(section('GNU Lesser General Public License, version 3'))
    out.append(read(os.path.join(ATTRIBUTIONS, 'LICENSES', 'LGPL-3.0-only.txt')))
    out.append(section('GNU General Public License, version 3'))
    out.append(read(os.path.join(ATTRIBUTIONS, 'LICENSES', 'GPL-3.0-only.txt')))

    with open(OUTPUT, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write(''.join(out))


if sys.argv[1] == '--missing':
    for entry, folder in attribution_entries():
        for path in licence_files(entry, folder):
            if not os.path.isfile(path):
                print(os.path.relpath(path, ATTRIBUTIONS))
else:
    main()
