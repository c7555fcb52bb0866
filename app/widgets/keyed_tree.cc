#include "app/widgets/keyed_tree.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/platform/translation.h"
#include "app/widgets/current_event.h"
#include "app/widgets/named_cells.h"
#include "app/widgets/theme_colours.h"

namespace gradeloom {

namespace {

// The row's key comes first, so that whoever reads the model (a test, an accessibility tool)
// finds each row's identity beside what it shows.
enum Column { kKey, kText, kClaimText, kClaimTone, kClaimName, kReleaseIcon, kReleaseName, kCount };

// The model keeps the tone's name; its colour is the theme's, looked up as the cell is drawn so
// that a change of theme repaints the rows in the new colours.
const char* toneName(RowTone tone) {
  switch (tone) {
    case RowTone::unclaimed:
      return "unclaimed";
    case RowTone::claimed:
      return "claimed";
    case RowTone::claimedByMe:
      return "mine";
    case RowTone::none:
      break;
  }
  return nullptr;
}

void paintClaimTone(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                    GtkTreeIter* iter, gpointer) {
  gchar* tone = nullptr;
  gtk_tree_model_get(model, iter, kClaimTone, &tone, -1);
  const Palette& palette = currentPalette();
  const std::string_view name = tone ? tone : "";
  const bool mine = name == "mine";
  const char* colour = name == "claimed" || mine ? palette.claimed
                       : name == "unclaimed"     ? palette.waiting
                                                 : nullptr;
  g_object_set(cell, "foreground", colour, "foreground-set", colour != nullptr, "underline",
               mine ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, nullptr);
  g_free(tone);
}

struct TreePathPtr {
  GtkTreePath* path;
  ~TreePathPtr() {
    if (path) gtk_tree_path_free(path);
  }
};

}  // namespace

KeyedTree::KeyedTree(const std::string& accessibleName) {
  GtkTreeStore* store =
      gtk_tree_store_new(kCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                         G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  store_ = Glib::wrap(store);
  view_.set_model(store_);
  view_.set_headers_visible(false);
  view_.set_activate_on_single_click(true);
  // Ctrl+F belongs to the page's "Find by name", which the tree's own search pop-up would take
  // while the tree has the focus: without a search column the tree lets the key go on (turning
  // the type-ahead off alone leaves the key binding).
  view_.set_enable_search(false);
  view_.set_search_column(-1);
  view_.get_accessible()->set_name(accessibleName);
  GtkTreeView* view = view_.gobj();

  // The row's text: plain text, never markup.
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  g_object_set(text, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  GtkTreeViewColumn* textColumn =
      gtk_tree_view_column_new_with_attributes(_("Name"), text, "text", kText, nullptr);
  gtk_tree_view_column_set_expand(textColumn, TRUE);
  gtk_tree_view_append_column(view, textColumn);

  // The claim label: its own cell, reachable from the keyboard, named for a screen reader.
  GtkCellRenderer* claim = namedTextRendererNew();
  g_object_set(claim, "weight", PANGO_WEIGHT_BOLD, "xpad", 12, "mode",
               GTK_CELL_RENDERER_MODE_ACTIVATABLE, nullptr);
  GtkTreeViewColumn* claimColumn = gtk_tree_view_column_new_with_attributes(
      _("Claim"), claim, "text", kClaimText, "accessible-name", kClaimName, nullptr);
  gtk_tree_view_column_set_cell_data_func(claimColumn, claim, &paintClaimTone, nullptr, nullptr);
  gtk_tree_view_append_column(view, claimColumn);
  claimColumn_ = Glib::wrap(claimColumn);

  // The cancel icon that releases a claim.
  GtkCellRenderer* release = namedIconRendererNew();
  g_object_set(release, "xpad", 8, "mode", GTK_CELL_RENDERER_MODE_ACTIVATABLE, nullptr);
  GtkTreeViewColumn* releaseColumn = gtk_tree_view_column_new_with_attributes(
      _("Release"), release, "icon-name", kReleaseIcon, "accessible-name", kReleaseName, nullptr);
  gtk_tree_view_append_column(view, releaseColumn);
  releaseColumn_ = Glib::wrap(releaseColumn);

  view_.signal_row_activated().connect(sigc::mem_fun(*this, &KeyedTree::onActivated));
  // Over a claim label: who holds the claim and what a press does, as its accessible name.
  view_.set_has_tooltip(true);
  view_.signal_query_tooltip().connect(
      [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        return claimTooltip(x, y, keyboard, tooltip);
      });
  view_.signal_row_expanded().connect([this](const Gtk::TreeIter&, const Gtk::TreePath& path) {
    if (Node* node = reconciling_ ? nullptr : nodeAt(const_cast<GtkTreePath*>(path.gobj())))
      node->expanded = true;
  });
  view_.signal_row_collapsed().connect([this](const Gtk::TreeIter&, const Gtk::TreePath& path) {
    if (Node* node = reconciling_ ? nullptr : nodeAt(const_cast<GtkTreePath*>(path.gobj())))
      node->expanded = false;
  });

  lifetime_.keep(themeChanged().connect([this] { view_.queue_draw(); }));

  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_IN);
  add(view_);
}

KeyedTree::~KeyedTree() = default;

void KeyedTree::show(std::vector<KeyedRow> rows) {
  reconciling_ = true;
  // Filling an empty model is far cheaper while no view watches each insertion.
  const bool firstFill = nodes_.empty() && rows.size() > 100;
  if (firstFill) view_.unset_model();
  KeyPath path;
  reconcile(nullptr, nodes_, std::move(rows), path);
  if (firstFill) view_.set_model(store_);
  TreePathPtr treePath{gtk_tree_path_new()};
  restoreExpansion(nodes_, treePath.path);
  reconciling_ = false;
}

namespace {

// The row's children, taken out of it (the tree keeps a row without them).
std::vector<KeyedRow> takeChildren(KeyedRow& row) {
  std::vector<KeyedRow> children = std::move(row.children);
  row.children.clear();
  return children;
}

}  // namespace

// One level: new rows are inserted, rows whose keys are gone removed, survivors updated and
// moved into the new order, each survivor's children reconciled in turn.
void KeyedTree::reconcile(GtkTreeIter* parent, std::vector<Node>& nodes,
                          std::vector<KeyedRow>&& rows, KeyPath& path) {
  if (nodes.empty())
    showFirstTime(parent, nodes, std::move(rows), path);
  else if (sameKeys(nodes, rows))
    for (std::size_t i = 0; i < rows.size(); ++i) update(nodes[i], std::move(rows[i]), path);
  else
    nodes = placeInOrder(parent, keepWanted(nodes, rows, path), std::move(rows), path);
}

void KeyedTree::descend(Node& node, std::vector<KeyedRow>&& children, KeyPath& path) {
  path.push_back(node.row.key);
  reconcile(&node.iter, node.children, std::move(children), path);
  path.pop_back();
}

void KeyedTree::update(Node& node, KeyedRow&& row, KeyPath& path) {
  std::vector<KeyedRow> children = takeChildren(row);
  if (!node.row.sameContent(row)) {
    node.row = std::move(row);
    writeRow(node);
  }
  descend(node, std::move(children), path);
}

// Rows are prepended from the last, since the store numbers every inserted row by walking its
// earlier siblings (appending n rows is n²/2).
void KeyedTree::showFirstTime(GtkTreeIter* parent, std::vector<Node>& nodes,
                              std::vector<KeyedRow>&& rows, KeyPath& path) {
  nodes.reserve(rows.size());
  std::vector<std::vector<KeyedRow>> children(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    children[i] = takeChildren(rows[i]);
    nodes.push_back(Node{std::move(rows[i]), {}, false, {}});
  }
  for (std::size_t i = nodes.size(); i-- > 0;) {
    insertRow(parent, nullptr, nodes[i]);
    recallExpansion(nodes[i], path);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) descend(nodes[i], std::move(children[i]), path);
}

// The usual case after a claim or a refresh: the same keys in the same order.
bool KeyedTree::sameKeys(const std::vector<Node>& nodes, const std::vector<KeyedRow>& rows) {
  if (nodes.size() != rows.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (nodes[i].row.key != rows[i].key) return false;
  return true;
}

// The nodes whose keys are still wanted, in their old order; the others leave the store.
std::vector<KeyedTree::Node> KeyedTree::keepWanted(std::vector<Node>& nodes,
                                                   const std::vector<KeyedRow>& rows,
                                                   KeyPath& path) {
  std::unordered_set<std::string_view> wanted;
  wanted.reserve(rows.size());
  for (const KeyedRow& row : rows) wanted.insert(row.key);
  std::vector<Node> kept;
  kept.reserve(nodes.size());
  for (Node& node : nodes) {
    if (wanted.count(node.row.key)) {
      kept.push_back(std::move(node));
    } else {
      forget(node, path);
      gtk_tree_store_remove(store_->gobj(), &node.iter);
    }
  }
  return kept;
}

// The level in the order of `rows`: survivors moved where they now stand and updated, new rows
// inserted after the row before them.
std::vector<KeyedTree::Node> KeyedTree::placeInOrder(GtkTreeIter* parent, std::vector<Node> kept,
                                                     std::vector<KeyedRow>&& rows, KeyPath& path) {
  std::unordered_map<std::string, std::size_t> keptAt;
  keptAt.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) keptAt.emplace(kept[i].row.key, i);

  std::vector<Node> next;
  next.reserve(rows.size());
  GtkTreeIter* previous = nullptr;
  std::size_t furthestKept = 0;
  bool anyKept = false;
  for (KeyedRow& row : rows) {
    auto found = keptAt.find(row.key);
    if (found != keptAt.end()) {
      // A survivor that stood before one already placed moves behind the previous row; the
      // others are in order once the rows between them have gone or moved.
      if (anyKept && found->second < furthestKept)
        gtk_tree_store_move_after(store_->gobj(), &kept[found->second].iter, previous);
      furthestKept = std::max(furthestKept, found->second);
      anyKept = true;
      next.push_back(std::move(kept[found->second]));
      update(next.back(), std::move(row), path);
    } else {
      std::vector<KeyedRow> children = takeChildren(row);
      next.push_back(Node{std::move(row), {}, false, {}});
      Node& node = next.back();
      insertRow(parent, previous, node);
      recallExpansion(node, path);
      descend(node, std::move(children), path);
    }
    previous = &next.back().iter;
  }
  return next;
}

namespace {

// The row's values in column order, pointing into `row`.
struct RowValues {
  GValue values[kCount] = {};
  int columns[kCount];
  std::string claimName;
  std::string releaseName;
  explicit RowValues(const KeyedRow& row)
      : claimName(row.claimName()), releaseName(row.releaseName()) {
    const char* texts[kCount] = {
        row.key.c_str(),       row.text.c_str(),
        row.claimText.c_str(), toneName(row.claimTone),
        claimName.c_str(),     row.releasable ? "window-close-symbolic" : nullptr,
        releaseName.c_str()};
    for (int c = 0; c < kCount; ++c) {
      columns[c] = c;
      g_value_init(&values[c], G_TYPE_STRING);
      g_value_set_static_string(&values[c], texts[c]);
    }
  }
  ~RowValues() {
    for (GValue& value : values) g_value_unset(&value);
  }
};

}  // namespace

void KeyedTree::insertRow(GtkTreeIter* parent, GtkTreeIter* after, Node& node) {
  RowValues row(node.row);
  if (after) {
    gtk_tree_store_insert_after(store_->gobj(), &node.iter, parent, after);
    gtk_tree_store_set_valuesv(store_->gobj(), &node.iter, row.columns, row.values, kCount);
  } else {
    // One call: the row arrives filled, with one notification.
    gtk_tree_store_insert_with_valuesv(store_->gobj(), &node.iter, parent, 0, row.columns,
                                       row.values, kCount);
  }
}

void KeyedTree::writeRow(Node& node) {
  RowValues row(node.row);
  gtk_tree_store_set_valuesv(store_->gobj(), &node.iter, row.columns, row.values, kCount);
}

void KeyedTree::forget(Node& node, KeyPath& path) {
  path.push_back(node.row.key);
  if (node.expanded) rememberedExpanded_.insert(joinPath(path));
  for (Node& child : node.children) forget(child, path);
  path.pop_back();
}

void KeyedTree::recallExpansion(Node& node, KeyPath& path) {
  if (rememberedExpanded_.empty()) return;
  path.push_back(node.row.key);
  node.expanded = rememberedExpanded_.erase(joinPath(path)) > 0;
  path.pop_back();
}

void KeyedTree::restoreExpansion(std::vector<Node>& nodes, GtkTreePath* path) {
  gtk_tree_path_down(path);
  for (Node& node : nodes) {
    if (node.expanded && !node.children.empty()) {
      if (!gtk_tree_view_row_expanded(view_.gobj(), path))
        gtk_tree_view_expand_row(view_.gobj(), path, FALSE);
      restoreExpansion(node.children, path);
    }
    gtk_tree_path_next(path);
  }
  gtk_tree_path_up(path);
}

const KeyedTree::Node* KeyedTree::nodeAt(GtkTreePath* path) const {
  int depth = 0;
  int* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  const std::vector<Node>* level = &nodes_;
  const Node* node = nullptr;
  for (int d = 0; d < depth; ++d) {
    if (indices[d] < 0 || static_cast<std::size_t>(indices[d]) >= level->size()) return nullptr;
    node = &(*level)[indices[d]];
    level = &node->children;
  }
  return node;
}

KeyedTree::Node* KeyedTree::nodeAt(GtkTreePath* path) {
  return const_cast<Node*>(std::as_const(*this).nodeAt(path));
}

GtkTreePath* KeyedTree::pathOf(const std::vector<std::string>& keyPath) const {
  GtkTreePath* path = gtk_tree_path_new();
  const std::vector<Node>* level = &nodes_;
  for (const std::string& key : keyPath) {
    int index = -1;
    for (std::size_t i = 0; i < level->size(); ++i)
      if ((*level)[i].row.key == key) index = static_cast<int>(i);
    if (index < 0) {
      gtk_tree_path_free(path);
      return nullptr;
    }
    gtk_tree_path_append_index(path, index);
    level = &(*level)[index].children;
  }
  return path;
}

const KeyedRow* KeyedTree::rowAt(const std::vector<std::string>& keyPath) const {
  TreePathPtr path{pathOf(keyPath)};
  const Node* node = path.path ? nodeAt(path.path) : nullptr;
  return node ? &node->row : nullptr;
}

std::vector<std::string> KeyedTree::topKeys() const {
  std::vector<std::string> keys;
  for (const Node& node : nodes_) keys.push_back(node.row.key);
  return keys;
}

bool KeyedTree::expanded(const std::vector<std::string>& keyPath) const {
  TreePathPtr path{pathOf(keyPath)};
  return path.path && gtk_tree_view_row_expanded(const_cast<GtkTreeView*>(view_.gobj()), path.path);
}

void KeyedTree::press(const std::vector<std::string>& keyPath, Part part) {
  TreePathPtr path{pathOf(keyPath)};
  if (!path.path) return;
  Gtk::TreeViewColumn* column = part == Part::claim     ? claimColumn_
                                : part == Part::release ? releaseColumn_
                                                        : view_.get_column(0);
  view_.row_activated(Gtk::TreePath(path.path, true), *column);
}

void KeyedTree::onActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column) {
  Node* node = nodeAt(const_cast<GtkTreePath*>(path.gobj()));
  if (!node) return;
  // Copied: the handlers rebuild the tree, which may move this node.
  const std::string subject = node->row.subject;
  if (column == claimColumn_ && !node->row.claimText.empty()) {
    claim_.emit(subject);
  } else if (column == releaseColumn_ && node->row.releasable) {
    release_.emit(subject);
  } else if (node->row.opens) {
    open_.emit(subject);
  } else if (!node->children.empty() && (pressToggles_ || duringKeyPress())) {
    // Enter on a row with children opens or closes it, even where a press does not.
    if (view_.row_expanded(path))
      view_.collapse_row(path);
    else
      view_.expand_row(path, false);
  }
}

bool KeyedTree::claimTooltip(int x, int y, bool keyboard,
                             const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  if (keyboard) {
    view_.get_cursor(path, column);
  } else {
    int binX = 0, binY = 0, cellX = 0, cellY = 0;
    view_.convert_widget_to_bin_window_coords(x, y, binX, binY);
    if (!view_.get_path_at_pos(binX, binY, path, column, cellX, cellY)) return false;
  }
  if (path.empty() || column != claimColumn_) return false;
  const Node* node = nodeAt(const_cast<GtkTreePath*>(path.gobj()));
  const std::string name = node ? node->row.claimName() : std::string();
  if (name.empty()) return false;
  tooltip->set_text(name);
  return true;
}

std::string KeyedTree::joinPath(const KeyPath& path) {
  // Length-prefixed, so that no key's characters can make two paths look alike.
  std::string joined;
  for (std::string_view key : path) {
    joined += std::to_string(key.size());
    joined += ':';
    joined += key;
  }
  return joined;
}

}  // namespace gradeloom
