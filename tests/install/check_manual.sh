#!/bin/bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The manual page names every command of vxcam's help, in a section of its own, and each option
# of a command in that section or among the common options.
#   check_manual.sh VXCAM MANPAGE
set -euo pipefail
vxcam="$1" manpage="$2"
. "$(dirname "$0")/helpwords.sh"

# section NAME: the page's text from ".SH NAME" or ".SS NAME" to the next heading, dashes plain.
section() {
    sed 's/\\-/-/g; s/\\f[BIRP]//g' "$manpage" | awk -v name="$1" '
        /^\.S[HS] / { heading = $0; sub(/^\.S[HS] +/, "", heading); gsub(/"/, "", heading); inside = (heading == name); next }
        inside { print }'
}

failed=0
common="$(section OPTIONS)"
[ -n "$common" ] || { echo "no OPTIONS section in $manpage"; exit 1; }
for name in $(help_options "$vxcam"); do
    grep -qe "$name\b" <<<"$common" || { echo "OPTIONS lacks $name"; failed=1; }
done
commands="$(help_commands "$vxcam")"
[ -n "$commands" ] || { echo "vxcam --help lists no command"; exit 1; }
for command in $commands; do
    text="$(section "vxcam $command")"
    [ -n "$text" ] || { echo "no section for the command $command"; failed=1; continue; }
    for name in $(help_options "$vxcam" "$command"); do
        grep -qe "$name\b" <<<"$text$common" || { echo "vxcam $command: the page lacks $name"; failed=1; }
    done
    # Each option the section sets as a term is one of the command's help (no wrapped line read as one).
    for name in $(sed -n '/^\.TP/{n;p}' <<<"$text" | grep -oE -- '^--?[a-zA-Z][a-z0-9-]*[^ ,]*' | sort -u); do
        grep -qx -- "$name" <<<"$(help_options "$vxcam" "$command")" || { echo "vxcam $command: the page sets $name, not in the help"; failed=1; }
    done
done
# The hand-written sections say what the help cannot.
for heading in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    [ -n "$(section "$heading")" ] || { echo "no $heading section"; failed=1; }
done
grep -q TISGRABBER_RECEIVER <<<"$(section ENVIRONMENT)" || { echo "ENVIRONMENT lacks TISGRABBER_RECEIVER"; failed=1; }
[ "$failed" -eq 0 ] && echo "the page names $(echo $commands | wc -w) commands and their options"
exit "$failed"
