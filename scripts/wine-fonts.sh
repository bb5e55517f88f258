#!/usr/bin/env bash
# Gives the Wine prefix (WINEPREFIX) the faces the window names on Windows
# (src/ui/Fonts.h), drawn in the Linux faces of about their widths (Arial
# in Liberation Sans, of its very widths, so that a certificate lays out on
# its pages as on Windows): Wine has none of Windows's own, and would draw
# them in a serif face of other widths.
set -euo pipefail
key='HKCU\Software\Wine\Fonts\Replacements'
for pair in "Segoe UI=DejaVu Sans" "Arial=Liberation Sans" "Consolas=DejaVu Sans Mono"; do
  wine reg add "$key" /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null 2>&1
done
