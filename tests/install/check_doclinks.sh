#!/bin/bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every relative link of the Markdown files under a documentation folder, to a page or an image,
# names a file that is there.
#   check_doclinks.sh DOCDIR
set -euo pipefail
docdir="$1"
failed=0 links=0
while IFS= read -r -d '' page; do
    # The targets of [text](target) and ![alt](target), without a title or an anchor.
    while IFS= read -r target; do
        case "$target" in ""|\#*|*://*|mailto:*) continue ;; esac
        links=$((links + 1))
        [ -e "$(dirname "$page")/${target%%#*}" ] || { echo "${page#"$docdir"/}: no ${target%%#*}"; failed=1; }
    done < <(grep -oE '\]\([^) ]+' "$page" | sed 's/^](//')
done < <(find "$docdir" -name '*.md' -print0)
[ "$links" -gt 0 ] || { echo "no relative link under $docdir"; exit 1; }
[ "$failed" -eq 0 ] && echo "$links relative links under $docdir resolve"
exit "$failed"
