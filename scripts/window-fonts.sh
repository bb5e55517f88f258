#!/usr/bin/env bash
# Prints each font family the windows and documents name on Linux, one a
# line: the faces src/ui/Fonts.h names outside its Windows branch.
set -euo pipefail
cd "$(dirname "$0")/.."
sed -n '/^#else/,/^#endif/p' src/ui/Fonts.h | grep -oE 'Face\[\] = "[^"]+"' | sed -E 's/.*"(.+)"/\1/' | sort -u
