#!/bin/bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The bash completion offers every command of vxcam's help, every option of each command, and no
# option where an option's value goes.
#   check_completion.sh VXCAM COMPLETION
set -euo pipefail
vxcam="$1" completion="$2"
. "$(dirname "$0")/helpwords.sh"
. "$completion"

# offered WORD...: what the completion offers for the last word of "vxcam WORD...".
offered() {
    COMP_WORDS=(vxcam "$@"); COMP_CWORD=$#
    _vxcam
    printf '%s\n' "${COMPREPLY[@]}"
}

failed=0
# lacks WHAT WANTED OFFERED: a complaint for each wanted word not offered.
lacks() {
    local word
    for word in $2; do
        grep -qx -- "$word" <<<"$3" || { echo "$1: $word not offered"; failed=1; }
    done
}
# extra WHAT WANTED OFFERED: a complaint for each word offered that the help does not name
# (a wrapped help line read as an option).
extra() {
    local word
    for word in $3; do
        grep -qx -- "$word" <<<"$2" || { echo "$1: $word offered but not in the help"; failed=1; }
    done
}
commands="$(help_commands "$vxcam")"
[ -n "$commands" ] || { echo "vxcam --help lists no command"; exit 1; }
lacks "vxcam" "$commands" "$(offered "")"
lacks "vxcam -" "$(help_options "$vxcam")" "$(offered -)"
for command in $commands; do
    lacks "vxcam $command -" "$(help_options "$vxcam" "$command")" "$(offered --quiet "$command" -)"
    extra "vxcam $command -" "$(help_options "$vxcam" "$command")" "$(offered --quiet "$command" -)"
done
extra "vxcam -" "$(help_options "$vxcam")" "$(offered -)"
value="$(offered grab --device "")"
[ -z "$value" ] || { echo "vxcam grab --device: offers $value where a device name goes"; failed=1; }
[ "$failed" -eq 0 ] && echo "the completion offers $(echo $commands | wc -w) commands and their options"
exit "$failed"
