#!/usr/bin/env bash
# The screenshot tour (./run demo --screenshots DIR) against the demo data, under the default,
# dark and high-contrast themes: a picture of every screen and the exported report, whose text
# reads back.
# Usage: screenshots.sh SCREENSHOT_THEMES GRADELOOM_SCREENSHOTS
set -euo pipefail
out=$(mktemp -d -t gradeloom-screenshots-XXXXXX)
trap 'rm -rf "$out"' EXIT
# Each theme's tour is a first start: a display, keyring and home of its own.
"$1" --own-display "$2" "$out"
for dir in . dark high-contrast; do
  for picture in settings home course assignment staff report report-saved; do
    [ -s "$out/$dir/$picture.png" ] || { echo "FAILED: no $dir/$picture.png"; exit 1; }
    [ "$(head -c 4 "$out/$dir/$picture.png" | tail -c 3)" = "PNG" ] ||
      { echo "FAILED: $dir/$picture.png is not a PNG"; exit 1; }
  done
done
# A long heading wraps in the PDF: read the text as one line.
pdftotext "$out/report.pdf" - | tr '\n' ' ' | grep -q "Report for Course Introduction to Programming" ||
  { echo "FAILED: the exported report does not read back"; exit 1; }
echo "1 passed, 0 failed"
