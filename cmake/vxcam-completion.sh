#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Writes the bash completion of vxcam from the tool's own help: its commands, each command's
# options, and for an option's value files (<path>, <file>), folders (<dir>) or the listed
# choices (<1|2|3>).
#   vxcam-completion.sh VXCAM OUT
set -eu
vxcam="$1" out="$2"
. "$(dirname "$0")/vxcamhelp.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$vxcam" --help >"$work/top"
commands="$(vxcam_help_commands "$work/top" | tr '\n' ' ' | sed 's/ $//')"

# words_of FILE: the option names of one help text, on one line.
words_of() {
    vxcam_help_options "$1" | cut -f1 | tr '\n' ' ' | sed 's/ $//'
}

# The value completion of every option that takes one, over all commands.
values_of() {
    for file in "$work"/*; do vxcam_help_options "$file"; done | sort -u | while IFS="$(printf '\t')" read -r name value; do
        case "$value" in
            "") ;;
            "<path>"|"<file>") printf '        %s) COMPREPLY=($(compgen -f -- "$cur")); return ;;\n' "$name" ;;
            "<dir>") printf '        %s) COMPREPLY=($(compgen -d -- "$cur")); return ;;\n' "$name" ;;
            *"|"*) printf '        %s) COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;\n' "$name" "$(echo "$value" | tr -d '<>' | tr '|' ' ')" ;;
            *) printf '        %s) return ;;\n' "$name" ;;
        esac
    done | sort -u
}

for command in $commands; do "$vxcam" "$command" --help >"$work/$command"; done
{
    echo "# bash completion of vxcam, generated from its help"
    echo "_vxcam() {"
    echo '    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}" command="" i'
    echo '    COMPREPLY=()'
    echo '    for ((i = 1; i < COMP_CWORD; i++)); do'
    echo '        case "${COMP_WORDS[i]}" in'
    echo "            $(echo "$commands" | tr ' ' '|')) command="'"${COMP_WORDS[i]}"'"; break ;;"
    echo '        esac'
    echo '    done'
    echo '    case "$prev" in'
    values_of
    echo '    esac'
    echo '    local options'
    echo '    case "$command" in'
    echo "        \"\") options=\"$(words_of "$work/top")\" ;;"
    for command in $commands; do
        echo "        $command) options=\"$(words_of "$work/$command")\" ;;"
    done
    echo '    esac'
    echo '    if [[ "$cur" == -* || -n "$command" ]]; then'
    echo '        COMPREPLY=($(compgen -W "$options" -- "$cur"))'
    echo '    else'
    echo "        COMPREPLY=(\$(compgen -W \"$commands\" -- \"\$cur\"))"
    echo '    fi'
    echo "}"
    echo "complete -F _vxcam vxcam"
} >"$out"
