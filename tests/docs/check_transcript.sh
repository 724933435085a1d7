#!/bin/bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The README's transcript of the demo holds: each of its lines, figures and folders aside, is a
# line the demo prints, in the same order.
#   check_transcript.sh VXCAM README WORKDIR
set -euo pipefail
vxcam="$1" readme="$2" work="$3"

# Figures and the folders of absolute paths vary from run to run and machine to machine.
mask() {
    sed -E 's#/[^ ]*/#DIR/#g; s/[0-9]+(\.[0-9]+)?/N/g; s/[[:space:]]+$//'
}

shown="$(awk '/^\$ \.\/dev demo$/ { inside = 1; next } inside && /^```/ { exit } inside { print }' "$readme" | mask)"
[ -n "$shown" ] || { echo "$readme: no transcript after '\$ ./dev demo'"; exit 1; }
mkdir -p "$work"
vxcam="$(realpath "$vxcam")"
(cd "$work" && "$vxcam" --quiet demo >"$work/demo.out" 2>&1) || { echo "vxcam demo failed:"; cat "$work/demo.out"; exit 1; }
printed="$(mask <"$work/demo.out")"
# A subsequence: the demo may print more (a warning on a loaded machine), never other lines.
missing="$(awk 'NR == FNR { printed[++n] = $0; next }
               { while (i < n && printed[++i] != $0) ; if (printed[i] != $0) { print; exit } }' \
    <(echo "$printed") <(echo "$shown"))"
if [ -n "$missing" ]; then
    echo "the transcript in $readme shows a line the demo does not print here (in this order):"
    echo "  $missing"
    echo "the demo printed:"; echo "$printed" | sed 's/^/  /'
    exit 1
fi
echo "the transcript's $(echo "$shown" | wc -l) lines are the demo's"
