# SPDX-License-Identifier: LGPL-2.1-or-later
# Reading vxcam's help text: its commands, and each option with the placeholder of its value.
# Sourced by the generators of the manual page and of the bash completion.

# vxcam_help_commands FILE: the names in the "Commands:" section, one a line.
vxcam_help_commands() {
    awk '/^[A-Z][A-Za-z ]*:$/ { section = $0; next }
         section == "Commands:" && /^  [a-z]/ { print $1 }' "$1"
}

# Qt sets each option at two spaces and its wrapped description deeper, so a description
# line that begins with an option's name (" --seconds).") is no option of its own.

# vxcam_help_options FILE: "NAME<tab>PLACEHOLDER" for each option name of the options
# sections ("Options:", "Global options:"; PLACEHOLDER empty for a switch, e.g. "<path>" for
# --module <path>).
vxcam_help_options() {
    awk '/^[A-Z][A-Za-z ]*:$/ { section = $0; next }
         section ~ /^([A-Z][a-z]* )?[Oo]ptions:$/ && /^  -/ {
             spec = $0; sub(/^ +/, "", spec); sub(/  .*/, "", spec)
             value = ""
             if (match(spec, /<[^>]*>/)) value = substr(spec, RSTART, RLENGTH)
             n = split(spec, names, /[, ]+/)
             for (i = 1; i <= n; i++) if (names[i] ~ /^-/) print names[i] "\t" value
         }' "$1"
}

# vxcam_help_entries FILE: each option of the options sections as one line,
# "SPEC<tab>DESCRIPTION", its wrapped description joined.
vxcam_help_entries() {
    awk '/^[A-Z][A-Za-z ]*:$/ { flush(); section = $0; next }
         section !~ /^([A-Z][a-z]* )?[Oo]ptions:$/ { next }
         /^  -/ {
             flush()
             line = $0; sub(/^ +/, "", line)
             spec = line; sub(/  .*/, "", spec)
             text = substr(line, length(spec) + 1); sub(/^ +/, "", text)
             next
         }
         /^ +[^ ]/ && spec != "" { more = $0; sub(/^ +/, "", more); text = text " " more; next }
         { flush() }
         function flush() { if (spec != "") print spec "\t" text; spec = ""; text = "" }
         END { flush() }' "$1"
}
