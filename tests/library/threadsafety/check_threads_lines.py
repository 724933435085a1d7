#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Lists the grabber library's public functions whose declaration has no Threads: line.

A Threads: line in a comment covers the declarations that follow it, up to the next blank line
or the next comment that has one of its own. Public functions are those declared in a header's
public sections (a struct's by default) and at namespace scope; constructors count, destructors,
deleted and defaulted members and operators do not. usage: check_threads_lines.py DIR...
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r"^\s*(?:static\s+|virtual\s+|explicit\s+|inline\s+|constexpr\s+|\[\[nodiscard\]\]\s+)*"
                         r"[\w:<>,*&\s]*?\b(~?\w+)\s*\(")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "static_assert", "TS_GUARDED_BY",
                 "Q_DECLARE_LOGGING_CATEGORY", "operator"}


def missing_in(path):
    missing = []
    scopes = []  # one entry per open brace: (kind, public)
    covered = False
    in_comment_block = False
    pending = ""  # a declaration spread over several lines
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        if not line:
            covered = False
            in_comment_block = False
            continue
        if line.startswith("//"):
            if not in_comment_block:
                covered = False
            in_comment_block = True
            if "Threads:" in line:
                covered = True
            continue
        in_comment_block = False
        if line.startswith("#"):
            continue
        if re.match(r"^(public|private|protected):", line):
            if scopes:
                scopes[-1] = (scopes[-1][0], line.startswith("public"))
            covered = False
            continue
        opens = re.match(r"^(?:template\s*<[^>]*>\s*)?(class|struct|namespace|enum|union|extern)\b", line)
        text = pending + " " + line if pending else line
        public = all(p for _, p in scopes)
        in_function_body = any(kind == "body" for kind, _ in scopes)
        if not opens and not in_function_body and public:
            match = DECLARATION.match(text)
            if match and "std::function<" not in text and match.group(1) not in NOT_FUNCTIONS and not match.group(1).startswith("~") \
                    and "= delete" not in text and "= default" not in text and "operator" not in text \
                    and not re.search(r"\)\s*\)", text.split("(")[0]):
                if not (text.rstrip().endswith((";", "{", "}")) or "{" in text):
                    pending = text
                    continue
                if not covered:
                    missing.append(f"{path}:{number}: {text.strip()}")
        pending = ""
        for char in line.split("//")[0]:
            if char == "{":
                if opens:
                    kind = opens.group(1)
                    scopes.append((kind, kind != "class"))
                    opens = None
                else:
                    scopes.append(("body", True))
            elif char == "}" and scopes:
                scopes.pop()
    return missing


def main():
    missing = []
    for folder in sys.argv[1:]:
        for header in sorted(pathlib.Path(folder).rglob("*.h")):
            if header.name in ("threadsafety.h", "mutex.h") or "binding" in header.parts:
                continue
            missing += missing_in(header)
    for line in missing:
        print(line)
    print(f"{len(missing)} public functions without a Threads: line", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
