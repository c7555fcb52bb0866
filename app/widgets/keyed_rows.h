// The rows that a keyed tree shows, as plain data: screens compute them without GTK and the
// tree control reconciles them into its model by key path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gradeloom {

// How a claim label is coloured; the text always says the same in words.
enum class RowTone { none, unclaimed, claimed };

struct KeyedRow {
  // Unique among its siblings; a row is matched across rebuilds by the keys from the top.
  std::string key;
  // What the row shows at its start: plain text (never markup), one or more lines.
  std::string text;
  // The claim label at the right: its text ("claim"/"claimed"), its colour, and the name a
  // screen reader says for it ("Claim Ada Lovelace"). Empty text: the row has none.
  std::string claimText;
  RowTone claimTone = RowTone::none;
  std::string claimName;
  // The cancel icon: shown when `releaseName` ("Release Ada Lovelace") is not empty.
  std::string releaseName;
  // What the claim label and the cancel icon act on (a student's or a group's id).
  std::string subject;
  std::vector<KeyedRow> children;

  bool sameContent(const KeyedRow& other) const {
    return text == other.text && claimText == other.claimText && claimTone == other.claimTone &&
           claimName == other.claimName && releaseName == other.releaseName &&
           subject == other.subject;
  }
};

}  // namespace gradeloom
