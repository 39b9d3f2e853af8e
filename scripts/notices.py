#!/usr/bin/env python3
"""Writes the licence notices of the programs of a disc from what their linker really linked.

    notices.py --out NOTICES.txt --qt-source QTBASE --qt-version V --debian-version DV \
               --face "FACE=OFL.txt" ... NAME=EXECUTABLE ...

Each EXECUTABLE has its link map beside it (EXECUTABLE.map, GNU ld's or lld's -Map). Every object file
and every archive member the map names is put to its origin:
  - the project's own build folder: PaperDesk itself;
  - a Qt prefix (lib/libQt6*.a, plug-ins): Qt under the LGPL-3, and each third-party part of Qt
    (qt_attribution.json in Qt's source) one of whose source files was linked;
  - any other file: the Debian package that owns it (dpkg -S), with that package's copyright
    file, which holds its licence.
A file of no known origin is an error: a library added to the link gets its notice or the
build stops. The shared libraries the program loads are the system's and are only named.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".mm")


# An input section's line of an lld map: addresses, size, alignment, then "FILE:(SECTION)",
# FILE being "ARCHIVE(MEMBER)" for an archive's member.
LLD_INPUT = re.compile(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+\d+\s+(\S[^:]*?(?:\([^()]+\))?):\(")


def read_map(path):
    """The linked files of a link map, GNU ld's or lld's (the portable Linux program is linked
    with lld): {absolute path: set of member names ('' for a file)}."""
    base = path.parent
    while base != base.parent and not (base / "CMakeCache.txt").exists():
        base = base.parent
    with open(path, encoding="utf-8", errors="replace") as lines:
        first = lines.readline()
    if first.split()[:3] == ["VMA", "LMA", "Size"]:
        return base, read_lld_map(path, base)
    linked = {}
    member_line = re.compile(r"^(\S.*)\(([^()]+)\)$")
    section = None
    loaded = []
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                section = "members"
                continue
            if line.startswith(("Discarded input sections", "Memory Configuration",
                                "Allocating common symbols")):
                section = None
            if line.startswith("Linker script and memory map"):
                section = "script"
                continue
            if section == "members":
                m = member_line.match(line)
                if m:
                    linked.setdefault(os.path.realpath(base / m.group(1)), set()).add(m.group(2))
            elif section == "script" and line.startswith("LOAD "):
                loaded.append(line[5:].strip())
    for name in loaded:
        if name.startswith("linker stubs"):
            continue
        full = os.path.realpath(base / name)
        if re.search(r"\.(o|obj)$", full):
            linked.setdefault(full, set()).add("")
    return base, linked


def read_lld_map(path, base):
    """The files an lld map's input sections come from, as read_map gives them."""
    linked = {}
    member = re.compile(r"^(.*)\(([^()]+)\)$")
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            m = LLD_INPUT.match(line)
            if not m or m.group(1).startswith("<"):
                continue  # the linker's own sections
            file, name = m.group(1), ""
            archive = member.match(file)
            if archive:
                file, name = archive.group(1), archive.group(2)
            linked.setdefault(os.path.realpath(base / file), set()).add(name)
    return linked


def qt_attributions(qt_source):
    """Qt's third-party parts: (entry, folder, set of source file names it covers)."""
    parts = []
    for json_path in sorted(Path(qt_source).rglob("qt_attribution.json")):
        relative = json_path.relative_to(qt_source)
        if relative.parts[0] in ("tests", "examples", "util", "coin"):
            continue
        data = json.loads(json_path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            folder = json_path.parent / entry.get("Path", "")
            files = entry.get("Files")
            if isinstance(files, str):
                files = files.split()
            sources = {f for f in files or [] if f.endswith(SOURCE_SUFFIXES)}
            if not sources:
                # No source file named: whatever is compiled from that folder carries it.
                pattern = "**/*" if "3rdparty" in relative.parts else "*"
                sources = {p.name for p in folder.glob(pattern) if p.name.endswith(SOURCE_SUFFIXES)}
            parts.append((entry, json_path.parent, sources))
    return parts


BUNDLED = ("zlib", "freetype", "libpng", "harfbuzz", "pcre2", "libjpeg")


def covers(folder, archive):
    """Whether a third-party folder of Qt's source can be what a member of ARCHIVE was built
    from: the copies Qt bundles share file names (FreeType carries its own zlib), so a
    libQt6Bundled*.a comes from its own library's folder and no other archive from one of those."""
    path = str(folder).lower()
    bundled = re.match(r"libQt6Bundled(\w+)\.a$", archive)
    if bundled:
        return bundled.group(1).lower() in path
    return not any(name in path for name in BUNDLED)


def licence_files(entry, folder):
    names = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
    return [folder / n for n in names if n]


def owner_package(path):
    for candidate in (path, re.sub(r"^/usr/lib/", "/lib/", path)):
        result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0].split(",")[0].strip()
    return None


def dynamic_libraries(executable):
    out = subprocess.run(["objdump", "-p", executable], capture_output=True, text=True).stdout
    return sorted(set(re.findall(r"^\s+(?:NEEDED|DLL Name:)\s+(\S+)", out, re.M)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--qt-source", required=True)
    parser.add_argument("--qt-version", required=True)
    parser.add_argument("--debian-version", required=True)
    parser.add_argument("--face", required=True, action="append", metavar="FACE=LICENCE",
                        help="an embedded face and its licence (once for each face)")
    parser.add_argument("--contact", default="The Velmora organisers <papers@velmora.org>")
    parser.add_argument("programs", nargs="+", metavar="NAME=EXECUTABLE")
    args = parser.parse_args()

    qt_source = Path(args.qt_source)
    attributions = qt_attributions(qt_source)
    # section title -> {"programs": set, "files": set, "texts": [(heading, text)]}
    sections = {}

    def section(title, program, files, texts):
        s = sections.setdefault(title, {"programs": set(), "files": set(), "texts": texts})
        s["programs"].add(program)
        s["files"].update(files)

    system = {}
    unknown = []
    for program in args.programs:
        name, executable = program.split("=", 1)
        map_path = Path(executable + ".map")
        if not map_path.exists():
            sys.exit(f"notices.py: no link map {map_path}")
        build, linked = read_map(map_path)
        system[name] = dynamic_libraries(executable)
        qt_members = set()
        for path, members in sorted(linked.items()):
            base = os.path.basename(path)
            if path.startswith(str(build.resolve()) + "/") and "/qt-" not in path:
                continue  # the project's own objects
            if re.search(r"/lib/(libQt6|objects-)|/plugins/|/qt-[^/]*/lib/", path):
                section("Qt " + args.qt_version, name, [base], None)
                for member in members:
                    qt_members.add((base, re.sub(r"\.(o|obj)$", "", member or base)))
                continue
            package = owner_package(path)
            if package is None:
                unknown.append(path)
                continue
            copyright_file = Path("/usr/share/doc") / package / "copyright"
            if not copyright_file.exists():
                unknown.append(f"{path} (package {package} has no copyright file)")
                continue
            section(f"Debian package {package}", name, [base],
                    [(str(copyright_file), copyright_file.read_text(errors="replace"))])
        for entry, folder, sources in attributions:
            hit = sorted(m for archive, m in qt_members
                         if m in sources and covers(folder.relative_to(qt_source), archive))
            if not hit:
                continue
            texts = [(f"{entry.get('License', '')}: {f.name}", f.read_text(errors="replace"))
                     for f in licence_files(entry, folder) if f.exists()]
            title = f"{entry.get('Name', entry.get('Id'))} (in Qt)"
            header = f"Copyright: {entry.get('Copyright', '').strip()}\nLicence: {entry.get('License', '')}"
            section(title, name, [f"{h}.o" for h in hit], [("", header)] + texts)
    if unknown:
        sys.exit("notices.py: linked, but of no known origin (no notice for it):\n  " +
                 "\n  ".join(unknown))

    qt_licences = qt_source / "LICENSES"
    qt_key = "Qt " + args.qt_version
    if qt_key in sections:
        sections[qt_key]["texts"] = [
            ("", "Qt is used under the GNU Lesser General Public License version 3, which adds "
                 "its permissions to the GNU General Public License version 3; both follow."),
            ("LGPL-3.0", (qt_licences / "LGPL-3.0-only.txt").read_text()),
            ("GPL-3.0", (qt_licences / "GPL-3.0-only.txt").read_text())]
    faces = [face.split("=", 1) for face in args.face]
    for face, licence in faces:
        section(f"{face} (an embedded face)", "all", [],
                [("SIL Open Font License 1.1", Path(licence).read_text())])

    names = [program.split("=", 1)[0] for program in args.programs]
    out = []
    out.append(f"Licence notices of {', '.join(names)}")
    out.append("=" * len(out[-1]))
    out.append(f"""
These programs carry, linked into them, the libraries named below, and the faces
{' and '.join(face for face, _ in faces)}. This file was made from the programs' own link maps.

Where the source is to be had
- PaperDesk: from {args.contact}. It holds what is needed to build the programs again
  and to link them with a modified Qt (LGPL-3, section 4).
- Qt {args.qt_version}: Debian's source package qt6-base {args.debian_version}
  (apt-get source qt6-base={args.debian_version}, or
  https://snapshot.debian.org/package/qt6-base/{args.debian_version.replace('+', '%2B')}/),
  configured as scripts/qt-linux.sh and scripts/qt-windows.sh of PaperDesk's source say.
- Every other part named "Debian package": that package's source in Debian 12 (bookworm).

Loaded from the system, not carried:""")
    for name in names:
        out.append(f"- {name}: {', '.join(system[name]) or 'nothing'}")
    out.append("")
    for title, s in sections.items():
        out.append("-" * 78)
        out.append(title)
        programs = "all of them" if "all" in s["programs"] else ", ".join(sorted(s["programs"]))
        out.append(f"In: {programs}")
        if s["files"]:
            out.append("Linked: " + " ".join(sorted(s["files"])))
        for heading, text in s["texts"] or []:
            out.append("")
            if heading:
                out.append(f"[{heading}]")
            out.append(text.rstrip())
        out.append("")
    Path(args.out).write_text("\n".join(out) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
