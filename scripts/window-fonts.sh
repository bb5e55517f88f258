#!/usr/bin/env bash
# Prints each font family the windows name in the sources, one a line:
# QFont("…"), setFamily("…") and font-family in the certificate's markup.
set -euo pipefail
cd "$(dirname "$0")/.."
grep -rhoE 'QFont [a-z]+\("[^"]+"|QFont\("[^"]+"|setFamily\("[^"]+"|font-family: [^;'"'"']+' src apps \
  | sed -E 's/^[^"]*"([^"]+)"?$/\1/; s/^font-family: //' | sort -u
