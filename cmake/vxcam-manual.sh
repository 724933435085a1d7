#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Writes the manual page vxcam(1) from the tool's own help: help2man for the command line
# and the common options, and a section per command from `vxcam COMMAND --help` (its usage
# line, its summary, its options), so none of them can drift from the tool; the exit status,
# environment, files and examples come from vxcam-manual.h2m beside this script.
#   vxcam-manual.sh VXCAM MODULE DOCDIR OUT
# MODULE: the installed module's path, shown in place of the build tree's default; DOCDIR:
# the installed documentation's folder.
set -eu
vxcam="$1" module="$2" docdir="$3" out="$4"
. "$(dirname "$0")/vxcamhelp.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The help as an installed tool prints it: its own name, the installed module's path; its
# global options are the page's OPTIONS.
builtmodule="$(dirname "$vxcam")/vxCam_120d.so"
cat >"$work/vxcam" <<WRAPPER
#!/bin/sh
"$vxcam" "\$@" | sed -e 's|$builtmodule|$module|g' -e 's|$vxcam|vxcam|g' -e 's|^Global options:\$|Options:|'
WRAPPER
chmod +x "$work/vxcam"

# roff text: backslashes and dashes escaped, no line opening with a control character.
roff() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^\([.'"'"']\)/\\\&\1/'
}

"$work/vxcam" --help >"$work/top"
vxcam_help_options "$work/top" | cut -f1 >"$work/common"
{
    echo "[COMMANDS]"
    for command in $(vxcam_help_commands "$work/top"); do
        "$work/vxcam" "$command" --help >"$work/$command"
        echo ".SS \"vxcam $command\""
        sed -n 1p "$work/$command" | sed 's/^Usage: //' | roff | sed 's/^/.B /'
        echo ".br"
        sed -n 2p "$work/$command" | roff
        printf '.PP\nOptions of \\fB%s\\fR beside the common ones:\n' "$command"
        vxcam_help_entries "$work/$command" | while IFS="$(printf '\t')" read -r spec text; do
            name="$(printf '%s\n' "$spec" | sed 's/[ ,].*//')"
            grep -qx -- "$name" "$work/common" && continue
            printf '.TP\n\\fB%s\\fR\n' "$(printf '%s\n' "$spec" | roff)"
            printf '%s\n' "$text" | roff
        done
    done
    cat "$(dirname "$0")/vxcam-manual.h2m"
    echo "[SEE ALSO]"
    echo "The documentation in $docdir: README.md, and docs/vxcam.md on the tool."
} >"$work/include"

LC_ALL=C.UTF-8 help2man --no-info --section=1 --source="vxcamera" \
    --name="drive GigE Vision cameras through the camera module vxCam_120d" \
    --include="$work/include" --output="$out" "$work/vxcam"
