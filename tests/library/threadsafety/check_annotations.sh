#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Shows that clang's thread-safety checks, as the library is built with them, catch what they are
# there for: sound.cpp compiles clean, and each other snippet fails with the diagnostic its
# `// expect:` line names. usage: check_annotations.sh CLANG++ INCLUDE_DIR
set -euo pipefail
compiler="$1" include="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
flags=(-std=c++17 -fsyntax-only -I "$include" -Wthread-safety -Wthread-safety-beta -Werror=thread-safety)
"$compiler" "${flags[@]}" "$here/sound.cpp"
failures=0
for snippet in "$here"/*.cpp; do
    [ "$(basename "$snippet")" = sound.cpp ] && continue
    expected="$(sed -n 's|^// expect: ||p' "$snippet" | head -n 1)"
    if [ -z "$expected" ]; then
        echo "NO EXPECT LINE: $(basename "$snippet")"; failures=1; continue
    fi
    if output="$("$compiler" "${flags[@]}" "$snippet" 2>&1)"; then
        echo "NOT CAUGHT: $(basename "$snippet") compiles"; failures=1
    elif ! grep -q -- "$expected" <<<"$output"; then
        echo "CAUGHT OTHERWISE: $(basename "$snippet"), expected \"$expected\":"; echo "$output"; failures=1
    else
        echo "caught: $(basename "$snippet")"
    fi
done
exit "$failures"
