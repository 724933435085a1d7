# SPDX-License-Identifier: LGPL-2.1-or-later
# The commands and option names of vxcam's help, read plainly from its text (apart from the
# generators' reader, so that a fault there shows).

# help_commands VXCAM: the first word of each line under "Commands:".
help_commands() {
    "$1" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'
}

# help_options VXCAM [COMMAND]: every option name its help mentions.
help_options() {
    local vxcam="$1"; shift
    "$vxcam" "$@" --help | grep -oE -- '(^|[ ,(`])--?[a-zA-Z][a-z0-9-]*' | sed 's/^[ ,(`]//' | sort -u
}
