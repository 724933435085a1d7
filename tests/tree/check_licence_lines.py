#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks that every source file of the project opens with its licence line.

The line is "SPDX-License-Identifier: LGPL-2.1-or-later" in the file's comment syntax: "// " for
C++, "# " for CMake, shell, Python and the templates, "/* ... */" for the linker's version script,
'.\\" ' for the manual page's include file; it is the first line, or the second after a "#!" line.
Data files carry none: documentation, pictures (frames saved in the tree too), JSON, the sanitizers' lists, the licence's own
text, the Debian copyright and changelog templates. A file of any other kind fails, so that a new
kind is sorted into one of the two. The files are those git tracks or would track (untracked ones
not ignored), or every file below the tree outside build folders where git knows no checkout.
usage: check_licence_lines.py SOURCE_DIR
"""
import os
import pathlib
import subprocess
import sys

LICENCE = "SPDX-License-Identifier: LGPL-2.1-or-later"
DATA_NAMES = {"LICENSE", ".gitignore", "copyright.in", "changelog.in"}
DATA_SUFFIXES = {".md", ".png", ".pgm", ".ppm", ".json", ".txt"}
HASH_SUFFIXES = {".cmake", ".py", ".sh", ".in"}


def expected_line(path, first):
    """The licence line the file must carry, None for a data file, "" for an unknown kind."""
    if path.suffix in (".cpp", ".h"):
        return "// " + LICENCE
    if path.name == "CMakeLists.txt" or path.suffix in HASH_SUFFIXES and path.name not in DATA_NAMES \
            or first.startswith("#!"):
        return "# " + LICENCE
    if path.suffix == ".map":
        return "/* " + LICENCE + " */"
    if path.suffix == ".h2m":
        return '.\\" ' + LICENCE
    if path.name in DATA_NAMES or path.suffix in DATA_SUFFIXES:
        return None
    return ""


def files_of(root):
    try:
        listed = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                check=True, capture_output=True).stdout.decode().split("\0")
        return sorted(root / name for name in listed if name and (root / name).is_file())
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [s for s in subfolders if s != ".git" and not s.startswith("build") and s != "out"]
            found += [pathlib.Path(folder) / name for name in names if name != ".git"]
        return sorted(found)


def main(root):
    root = pathlib.Path(root).resolve()
    problems = []
    checked = 0
    for path in files_of(root):
        with open(path, "rb") as handle:
            lines = handle.read(4096).decode("utf-8", "replace").split("\n")
        expected = expected_line(path, lines[0])
        if expected is None:
            continue
        where = path.relative_to(root)
        if expected == "":
            problems.append(f"{where}: neither a known kind of source file nor data")
            continue
        checked += 1
        place = 1 if lines[0].startswith("#!") else 0
        if len(lines) <= place or lines[place] != expected:
            problems.append(f"{where}:{place + 1}: not the licence line {expected!r}")
    for problem in problems:
        print(problem)
    print(f"{checked} source files checked, {len(problems)} problems")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
