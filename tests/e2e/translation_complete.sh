#!/usr/bin/env bash
# A shipped language's catalogue: valid, every text of the template translated, none fuzzy, with
# plural forms.
# Usage: translation_complete.sh LANGUAGE_PO GRADELOOM_POT
set -euo pipefail
po=$1
pot=$2
stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1)
case "$stats" in
  *untranslated* | *fuzzy*) echo "FAILED: $po: $stats"; exit 1 ;;
esac
# Every text of the template has its translation (an untranslated one counts as missing).
msgcmp "$po" "$pot" || { echo "FAILED: $po lacks texts of the template"; exit 1; }
grep -q '^"Plural-Forms: nplurals=' "$po" || { echo "FAILED: $po has no plural forms"; exit 1; }
echo "$po: $stats"
