// Every text the program shows goes through the translation catalogue. Under a pseudo-language
// that wraps each translated text in ⟦ ⟧ (made from the template at build time), a walk of every
// page, dialog and menu finds no visible text outside the markers except data: names from
// Canvas, numbers, dates and punctuation. Under each shipped language the same walk finds no
// text of the template left in English and no text of the program cut short. Runs as its own
// ctest entries, which set the language; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "app/app_menu.h"
#include "app/platform/translation.h"
#include "app/views/assignment_page.h"
#include "app/views/assignments_view.h"
#include "app/views/report_page.h"
#include "app/views/server_prefs_view.h"
#include "app/views/staff_page.h"
#include "app/views/staff_view.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using testing::runUntil;
using Part = KeyedTree::Part;

constexpr std::string_view kOpen = "\u27e6", kClose = "\u27e7";

// Texts GTK draws from its own catalogue (translated by GTK in a real language), and the
// program's name.
const std::set<std::string> kNotOurs = {
    "Gradeloom", "gradeloom", "About Gradeloom",  "About",   "Credits", "License",
    "Close",     "Shortcuts", "Search Shortcuts", "Question"};

// A time as data shows it ("2026-12-01 21:14:07.000Z", "2026-12-01 21:14").
const std::regex kDateTime(R"(\d{4}-\d\d-\d\d([ T]\d\d:\d\d(:\d\d(\.\d+)?)?Z?)?)");

// A shown text: where it was found and what it says, and whether it is drawn cut short.
struct Shown {
  std::string where;
  std::string text;
  bool cut = false;
};

void add(std::vector<Shown>& shown, const std::string& where, const char* text, bool cut = false) {
  if (text && *text) shown.push_back({where, text, cut});
}

// A catalogue's texts without a placeholder, each with its translation (empty in the template).
std::map<std::string, std::string> plainTexts(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> texts;
  std::string line, id, translation;
  std::string* reading = nullptr;
  auto unquoted = [](const std::string& quoted) {
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 2 < quoted.size()) {
        const char next = quoted[++i];
        text += next == 'n' ? '\n' : next;
      } else {
        text += quoted[i];
      }
    }
    return text;
  };
  auto finish = [&] {
    if (!id.empty() && id.find('%') == std::string::npos) texts[id] = translation;
    id.clear();
    translation.clear();
    reading = nullptr;
  };
  while (std::getline(in, line)) {
    if (line.starts_with("msgid \"")) {
      finish();
      id = unquoted(line.substr(6));
      reading = &id;
    } else if (line.starts_with("msgstr \"")) {
      translation = unquoted(line.substr(7));
      reading = &translation;
    } else if (reading && line.starts_with("\"")) {
      *reading += unquoted(line);
    } else if (line.starts_with("msgid_plural")) {
      // A counted text has a placeholder: not compared.
      id.clear();
      reading = nullptr;
    } else if (line.empty()) {
      finish();
    }
  }
  finish();
  return texts;
}

// What the tree draws in its rows on screen: each shown column's renderers, set for the row as
// when it is painted.
void collectRows(GtkTreeView* view, std::vector<Shown>& shown) {
  GtkTreePath *first = nullptr, *last = nullptr;
  if (!gtk_tree_view_get_visible_range(view, &first, &last)) return;
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GList* columns = gtk_tree_view_get_columns(view);
  GtkTreeIter iter;
  for (GtkTreePath* path = gtk_tree_path_copy(first);;) {
    if (gtk_tree_model_get_iter(model, &iter, path))
      for (GList* column = columns; column; column = column->next) {
        auto* shownColumn = GTK_TREE_VIEW_COLUMN(column->data);
        if (!gtk_tree_view_column_get_visible(shownColumn)) continue;
        gtk_tree_view_column_cell_set_cell_data(shownColumn, model, &iter, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(shownColumn));
        for (GList* cell = cells; cell; cell = cell->next) {
          if (!GTK_IS_CELL_RENDERER_TEXT(cell->data)) continue;
          gchar* text = nullptr;
          g_object_get(cell->data, "text", &text, nullptr);
          add(shown, "a row", text);
          g_free(text);
        }
        g_list_free(cells);
      }
    const bool end = gtk_tree_path_compare(path, last) >= 0;
    if (end) {
      gtk_tree_path_free(path);
      break;
    }
    // The next row as drawn: into an expanded row, else on, else up and on.
    if (gtk_tree_view_row_expanded(view, path))
      gtk_tree_path_down(path);
    else {
      gtk_tree_path_next(path);
      while (!gtk_tree_model_get_iter(model, &iter, path) && gtk_tree_path_get_depth(path) > 1) {
        gtk_tree_path_up(path);
        gtk_tree_path_next(path);
      }
      if (!gtk_tree_model_get_iter(model, &iter, path)) {
        gtk_tree_path_free(path);
        break;
      }
    }
  }
  g_list_free(columns);
  gtk_tree_path_free(first);
  gtk_tree_path_free(last);
}

// Every text drawn in `widget` and what a screen reader or a tooltip says of it, for the
// widgets that are mapped (on screen).
void collect(GtkWidget* widget, std::vector<Shown>& shown) {
  // A key's name in the shortcuts window is GTK's ("Ctrl", "Escape").
  if (!gtk_widget_get_mapped(widget) || GTK_IS_SHORTCUT_LABEL(widget)) return;
  const std::string type = G_OBJECT_TYPE_NAME(widget);
  if (GTK_IS_LABEL(widget))
    add(shown, type, gtk_label_get_text(GTK_LABEL(widget)),
        pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(widget))));
  if (GTK_IS_ENTRY(widget)) {
    add(shown, type, gtk_entry_get_text(GTK_ENTRY(widget)));
    add(shown, type + " placeholder", gtk_entry_get_placeholder_text(GTK_ENTRY(widget)));
  }
  if (GTK_IS_WINDOW(widget)) add(shown, type + " title", gtk_window_get_title(GTK_WINDOW(widget)));
  if (GTK_IS_TREE_VIEW(widget)) collectRows(GTK_TREE_VIEW(widget), shown);
  if (GTK_IS_COMBO_BOX_TEXT(widget)) {
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(widget));
    add(shown, type, text);
    g_free(text);
  }
  gchar* tooltip = gtk_widget_get_tooltip_text(widget);
  add(shown, type + " tooltip", tooltip);
  g_free(tooltip);
  // An icon's own accessible name is GTK's word for its icon ("Back", "Refresh"); the button
  // around it has the program's.
  if (AtkObject* accessible = GTK_IS_IMAGE(widget) ? nullptr : gtk_widget_get_accessible(widget)) {
    add(shown, type + " accessible name", atk_object_get_name(accessible));
    add(shown, type + " accessible description", atk_object_get_description(accessible));
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          collect(child, *static_cast<std::vector<Shown>*>(data));
        },
        &shown);
}

// `text` without its marked parts (nested ones included).
std::string unmarked(std::string text) {
  for (;;) {
    const std::size_t close = text.find(kClose);
    if (close == std::string::npos) return text;
    const std::size_t open = text.rfind(kOpen, close);
    if (open == std::string::npos) return text;
    text.erase(open, close + kClose.size() - open);
  }
}

class TranslationWalkTest : public testing::CourseFixture {
 protected:
  void SetUp() override {
    const char* pseudo = std::getenv("GRADELOOM_PSEUDO_LOCALE_DIR");
    const char* shipped = std::getenv("GRADELOOM_LOCALE_DIR");
    const char* texts = std::getenv("GRADELOOM_TEMPLATE");
    const char* translations = std::getenv("GRADELOOM_TRANSLATIONS");
    if (!pseudo && !(shipped && texts && translations))
      GTEST_SKIP() << "only under a language set by its own ctest entry";
    CourseFixture::SetUp();
    pseudo_ = pseudo != nullptr;
    bindtextdomain(kTextDomain, pseudo ? pseudo : shipped);
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
    ASSERT_NE(std::string(_("Claim")), "Claim") << "the language is not in use";
    if (!pseudo) {
      const auto translated = plainTexts(translations);
      for (const auto& [text, unused] : plainTexts(texts)) {
        // Words the language writes as English does ("Total") are not left untranslated.
        auto found = translated.find(text);
        if (found == translated.end() || found->second != text) english_.insert(text);
      }
    }
  }

  // The data the screens may show as they are: what Canvas names, and the Canvas host.
  std::vector<std::string> data() {
    std::vector<std::string> names = {sim().authority()};
    for (const Course& course : state().courses()) names.push_back(course.name);
    if (const CourseInfo* course = state().courseInfo("118")) {
      auto people = [&](const auto& map) {
        for (const auto& [id, enrollment] : map) {
          names.push_back(id.text());
          if (!enrollment.user) continue;
          names.push_back(enrollment.user->name);
          names.push_back(enrollment.user->loginId);
          names.push_back(enrollment.user->sisUserId);
        }
      };
      people(course->studentsById);
      people(course->staffById);
      for (const auto& [id, group] : course->groupsById) names.push_back(group.name);
      for (const auto& [id, section] : course->sectionsById) names.push_back(section.name);
      for (const auto& [name, group] : course->assignmentGroupsByName) {
        names.push_back(name);
        for (const Assignment& assignment : group.assignments) names.push_back(assignment.name);
      }
    }
    std::erase_if(names, [](const std::string& n) { return n.empty(); });
    // The longest first, so that a name is not cut by a shorter one inside it.
    std::ranges::sort(names, [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return names;
  }

  // What every mapped window shows now outside the markers, beyond data and punctuation.
  void expectEverythingMarked(const std::string& page) {
    testing::drainMainLoop(std::chrono::milliseconds(100));
    std::vector<Shown> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
      collect(GTK_WIDGET(window->gobj()), shown);
    ASSERT_FALSE(shown.empty()) << page;
    const std::vector<std::string> names = data();
    for (const Shown& each : shown) {
      if (!pseudo_) {
        expectTranslated(page, each, names);
        continue;
      }
      std::string rest = unmarked(each.text);
      if (kNotOurs.contains(rest)) continue;
      rest = std::regex_replace(rest, kDateTime, "");
      for (const std::string& name : names)
        for (std::size_t at; (at = rest.find(name)) != std::string::npos;)
          rest.erase(at, name.size());
      const bool onlyData = std::ranges::all_of(rest, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Digits, punctuation, spaces, and the bytes of non-ASCII punctuation (—, →, ·, …).
        return std::isdigit(u) || std::ispunct(u) || std::isspace(u) || u >= 0x80;
      });
      EXPECT_TRUE(onlyData) << page << ": " << each.where << " shows \"" << each.text
                            << "\" outside the markers";
      ++checked_;
    }
  }

  // A shipped language: no text of the template shows in English, and no text of the program
  // is cut short (a name from Canvas may be, whole in its tooltip).
  void expectTranslated(const std::string& page, const Shown& each,
                        const std::vector<std::string>& names) {
    EXPECT_FALSE(english_.contains(each.text))
        << page << ": " << each.where << " shows \"" << each.text << "\" in English";
    if (each.cut) {
      std::string rest = each.text;
      for (const std::string& name : names)
        for (std::size_t at; (at = rest.find(name)) != std::string::npos;)
          rest.erase(at, name.size());
      const bool onlyData = std::ranges::all_of(rest, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isdigit(u) || std::ispunct(u) || std::isspace(u);
      });
      EXPECT_TRUE(onlyData) << page << ": " << each.where << " \"" << each.text
                            << "\" is cut short";
    }
    ++checked_;
  }

  template <typename T>
  T* top() {
    return dynamic_cast<T*>(root().navigator().top());
  }

  bool pseudo_ = true;
  std::set<std::string> english_;
  std::size_t checked_ = 0;
};

TEST_F(TranslationWalkTest, EveryPageShowsOnlyTranslatedTextsAndData) {
  startWithCourses();
  expectEverythingMarked("the course list");

  SingleCoursePage& course = openCourse();
  students().press({"3101"}, Part::claim);
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::byStudent, std::nullopt));
  ASSERT_TRUE(waitUntilQuietGui());
  testing::await(state().getUngraded("118"));
  course.assignments().tree().view().expand_all();
  expectEverythingMarked("the course page, with a claim's message");

  course.students().divideButton().clicked();
  ASSERT_TRUE(runUntil([&] {
    return course.students().divideDialog() && course.students().divideDialog()->get_mapped();
  }));
  expectEverythingMarked("the Divide dialog");
  course.students().divideDialog()->hide();

  course.assignments().tree().press({"Homework", "9001"}, Part::row);
  ASSERT_TRUE(runUntil([&] { return top<AssignmentPage>() != nullptr; }));
  expectEverythingMarked("an assignment's page");
  root().navigator().pop();

  course.staff().openStaff(testing::kMe);
  ASSERT_TRUE(runUntil([&] { return top<StaffPage>() != nullptr; }));
  StaffPage& staff = *top<StaffPage>();
  ASSERT_TRUE(runUntil([&] { return !staff.queue().empty(); }));
  expectEverythingMarked("a grader's queue");
  ASSERT_TRUE(runUntil([&] { return staff.handOverButton().is_sensitive(); }));
  staff.handOverButton().clicked();
  ASSERT_TRUE(
      runUntil([&] { return staff.handOverDialog() && staff.handOverDialog()->get_mapped(); }));
  expectEverythingMarked("the Hand Over dialog");
  staff.handOverDialog()->hide();
  root().navigator().pop();

  course.staff().reportButton().clicked();
  ASSERT_TRUE(runUntil([&] { return top<ReportPage>() != nullptr; }));
  expectEverythingMarked("the report");

  Gtk::MenuButton& menu = testing::find<Gtk::MenuButton>(*root().navigator().top(), "primary-menu");
  menu.set_active(true);
  ASSERT_TRUE(runUntil([&] { return menu.get_popup() && menu.get_popup()->get_mapped(); }));
  expectEverythingMarked("the main menu");
  menu.set_active(false);

  root().menu().showShortcuts();
  ASSERT_TRUE(runUntil([&] { return root().menu().shortcutsWindow()->get_mapped(); }));
  expectEverythingMarked("the keyboard shortcuts");
  root().menu().shortcutsWindow()->hide();

  root().menu().showAbout();
  ASSERT_TRUE(runUntil([&] { return root().menu().aboutDialog()->get_mapped(); }));
  expectEverythingMarked("About");
  root().menu().aboutDialog()->hide();

  root().menu().askSignOut();
  ASSERT_TRUE(runUntil([&] {
    return root().menu().signOutQuestion() && root().menu().signOutQuestion()->get_mapped();
  }));
  expectEverythingMarked("the sign-out question");
  root().menu().signOutQuestion()->response(Gtk::RESPONSE_CANCEL);

  root().menu().openPreferences();
  ASSERT_TRUE(runUntil([&] { return top<ServerPrefsView>() != nullptr; }));
  expectEverythingMarked("Preferences");
  EXPECT_GT(checked_, 100u) << "the walk read the screens";
}

}  // namespace
}  // namespace gradeloom
