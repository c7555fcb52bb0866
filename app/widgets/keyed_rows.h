// The rows that a keyed tree shows, as plain data: screens compute them without GTK and the
// tree control reconciles them into its model by key path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform/translation.h"

namespace gradeloom {

// How a claim label is coloured; the text always says the same in words. One's own claims are
// drawn apart from colleagues' (underlined).
enum class RowTone { none, unclaimed, claimed, claimedByMe };

struct KeyedRow {
  // Unique among its siblings; a row is matched across rebuilds by the keys from the top.
  std::string key;
  // What the row shows at its start: plain text (never markup), one or more lines.
  std::string text;
  // The claim label at the right: its text ("claim"/"claimed") and colour. Empty text: the
  // row has none.
  std::string claimText;
  RowTone claimTone = RowTone::none;
  // Who holds the claim, when someone does.
  std::string claimedBy;
  // Whether the row has the cancel icon that releases the claim.
  bool releasable = false;
  // What the claim label and the cancel icon act on (a student's or a group's id), and the
  // name their accessible names use ("Claim Ada Lovelace"; empty: the row's text).
  std::string subject;
  std::string subjectName;
  // Pressing the row opens its subject (instead of opening or closing the row).
  bool opens = false;
  std::vector<KeyedRow> children;

  bool sameContent(const KeyedRow& other) const {
    return text == other.text && claimText == other.claimText && claimTone == other.claimTone &&
           claimedBy == other.claimedBy && releasable == other.releasable &&
           subject == other.subject && subjectName == other.subjectName && opens == other.opens;
  }

  // What a screen reader says for the claim label and the cancel icon ("" when absent); the
  // claim label's tooltip says the same.
  const std::string& nameForActions() const { return subjectName.empty() ? text : subjectName; }
  std::string claimName() const {
    if (claimText.empty()) return {};
    if (claimTone == RowTone::claimedByMe) return _("Claimed by you");
    return claimedBy.empty() ? formatted(_("Claim %s"), {nameForActions()})
                             : formatted(_("Claimed by %s — press to take over"), {claimedBy});
  }
  std::string releaseName() const {
    return releasable ? formatted(_("Release %s"), {nameForActions()}) : "";
  }
};

}  // namespace gradeloom
