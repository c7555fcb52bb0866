#!/usr/bin/env bash
# The template the build made from the marked texts: every counted text with its plural form,
# the desktop entry's texts, and po/POTFILES names every source that marks a text.
# Usage: translation_template.sh GRADELOOM_POT SOURCE_DIR
set -euo pipefail
pot=$1
source_dir=$2
marked=$(cd "$source_dir" && grep -rlE '\b_\("|N_\("|counted\(' app --include=*.cc --include=*.h |
  grep -v '^app/platform/translation.h$' | sort)
listed=$(grep -v '^#' "$source_dir/po/POTFILES" | sort)
missing=$(comm -23 <(echo "$marked") <(echo "$listed"))
[ -z "$missing" ] || { echo "FAILED: po/POTFILES does not name: $missing"; exit 1; }
[ -s "$pot" ] || { echo "FAILED: no template at $pot"; exit 1; }
for plural in "%lu students" "%lu members" "%lu assignments" "Change %lu claims that are held now?"; do
  grep -qF "msgid_plural \"$plural\"" "$pot" || { echo "FAILED: \"$plural\" is not in the template"; exit 1; }
done
# The desktop entry's and the AppStream metadata's texts.
for text in "Split the grading of Canvas courses among the teaching staff" "Grading Organizer"; do
  grep -qF "msgid \"$text\"" "$pot" || { echo "FAILED: \"$text\" is not in the template"; exit 1; }
done
msgfmt --check -o /dev/null "$pot" 2>/dev/null || msgfmt --check-format -o /dev/null "$pot" ||
  { echo "FAILED: the template does not compile"; exit 1; }
echo "1 passed, 0 failed"
