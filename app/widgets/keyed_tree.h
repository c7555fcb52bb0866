// A scrolling tree of keyed rows over a GtkTreeView. Each `show` reconciles the given rows into
// the model by key path: surviving rows keep their place and expansion and are updated in
// place when they changed, new rows come in collapsed, vanished rows go. A row that goes and
// comes back (a filter) comes back expanded if it was.
//
// A row's claim label and cancel icon are cells of their own, each with its accessible name;
// pressing one (or Enter with it focused) acts on the row's subject, pressing elsewhere on the
// row opens or closes it.
#pragma once

#include <gtkmm.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/widgets/keyed_rows.h"

namespace gradeloom {

class KeyedTree : public Gtk::ScrolledWindow {
 public:
  explicit KeyedTree(const std::string& accessibleName);
  ~KeyedTree() override;

  void show(std::vector<KeyedRow> rows);

  // The claim label or the cancel icon of a row was pressed; carries the row's subject.
  sigc::signal<void(const std::string&)>& signalClaim() { return claim_; }
  sigc::signal<void(const std::string&)>& signalRelease() { return release_; }
  // A row that opens its subject was pressed.
  sigc::signal<void(const std::string&)>& signalOpen() { return open_; }
  // Whether pressing a row that opens nothing opens or closes it (its arrow always does).
  void setPressToggles(bool toggles) { pressToggles_ = toggles; }

  // For tests and keyboard users: what a row shows and does, found by its key path.
  enum class Part { row, claim, release };
  const KeyedRow* rowAt(const std::vector<std::string>& keyPath) const;
  std::vector<std::string> topKeys() const;
  bool expanded(const std::vector<std::string>& keyPath) const;
  // Presses a part of a row as a pointer or the keyboard would.
  void press(const std::vector<std::string>& keyPath, Part part);
  Gtk::TreeView& view() { return view_; }
  Gtk::TreeViewColumn& claimColumn() { return *claimColumn_; }
  Gtk::TreeViewColumn& releaseColumn() { return *releaseColumn_; }

 private:
  struct Node {
    KeyedRow row;  // without its children
    GtkTreeIter iter{};
    bool expanded = false;
    std::vector<Node> children;
  };
  using KeyPath = std::vector<std::string_view>;

  // One level of rows into the store, and below it the rows' children (the steps follow).
  void reconcile(GtkTreeIter* parent, std::vector<Node>& nodes, std::vector<KeyedRow>&& rows,
                 KeyPath& path);
  void showFirstTime(GtkTreeIter* parent, std::vector<Node>& nodes, std::vector<KeyedRow>&& rows,
                     KeyPath& path);
  static bool sameKeys(const std::vector<Node>& nodes, const std::vector<KeyedRow>& rows);
  std::vector<Node> keepWanted(std::vector<Node>& nodes, const std::vector<KeyedRow>& rows,
                               KeyPath& path);
  std::vector<Node> placeInOrder(GtkTreeIter* parent, std::vector<Node> kept,
                                 std::vector<KeyedRow>&& rows, KeyPath& path);
  void update(Node& node, KeyedRow&& row, KeyPath& path);
  void descend(Node& node, std::vector<KeyedRow>&& children, KeyPath& path);
  void insertRow(GtkTreeIter* parent, GtkTreeIter* after, Node& node);
  void writeRow(Node& node);
  void forget(Node& node, KeyPath& path);
  // A new row that was open when it last went (a filter) opens again.
  void recallExpansion(Node& node, KeyPath& path);
  void restoreExpansion(std::vector<Node>& nodes, GtkTreePath* path);
  const Node* nodeAt(GtkTreePath* path) const;
  Node* nodeAt(GtkTreePath* path);
  GtkTreePath* pathOf(const std::vector<std::string>& keyPath) const;
  void onActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
  bool claimTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
  static std::string joinPath(const KeyPath& path);

  Glib::RefPtr<Gtk::TreeStore> store_;
  Gtk::TreeView view_;
  Gtk::TreeViewColumn* claimColumn_ = nullptr;
  Gtk::TreeViewColumn* releaseColumn_ = nullptr;
  std::vector<Node> nodes_;
  // Key paths of rows that were expanded when they went away.
  std::unordered_set<std::string> rememberedExpanded_;
  bool reconciling_ = false;
  bool pressToggles_ = true;
  sigc::signal<void(const std::string&)> claim_;
  sigc::signal<void(const std::string&)> release_;
  sigc::signal<void(const std::string&)> open_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
