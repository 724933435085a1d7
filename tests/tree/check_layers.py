#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks that the grabber library's files include nothing of a layer above their own.

The compiler already refuses such an include in a source file, whose layer's target sees only
its own folder and those of the layers below; a header is compiled only as part of the files
that include it, so one that reaches up a layer would pass wherever the includers see that
layer. Each file's quoted includes must be in its own folder or in an include folder of its
layer's target; every file of the library must lie in a layer's folder or in one a layer sees.
usage: check_layers.py LIBRARY_DIR LAYERS_FILE, where each line of LAYERS_FILE is a layer's
folder, a tab and its target's include folders separated by ";".
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(library, layers_file):
    library = pathlib.Path(library).resolve()
    layers = {}
    for line in pathlib.Path(layers_file).read_text().splitlines():
        if line.strip():
            folder, includes = line.split("\t")
            layers[pathlib.Path(folder).resolve()] = [pathlib.Path(p).resolve() for p in includes.split(";") if p]
    seen = {folder for includes in layers.values() for folder in includes}
    problems = []
    for path in sorted(library.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent
        if folder not in layers:
            if folder not in seen:
                problems.append(f"{path}: in no layer's folder")
            continue
        for name in INCLUDE.findall(path.read_text()):
            if not any((place / name).exists() for place in [folder] + layers[folder]):
                problems.append(f"{path}: includes \"{name}\", which is not in its layer or one below")
    for problem in problems:
        print(problem)
    if not layers:
        print(f"no layers in {layers_file}")
        return 1
    print(f"{len(layers)} layers checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
