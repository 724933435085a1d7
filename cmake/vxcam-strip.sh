#!/bin/sh
# strip as Debian's dh_strip strips a package's binaries: the symbols, and the compiler's
# .comment and .note sections, which nothing reads at run time.
exec strip --remove-section=.comment --remove-section=.note "$@"
