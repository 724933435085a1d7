#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# strip as Debian's dh_strip strips a package's binaries: the symbols, and the compiler's
# .comment and .note sections, which nothing reads at run time.
exec strip --remove-section=.comment --remove-section=.note "$@"
