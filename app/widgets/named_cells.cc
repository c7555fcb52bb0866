/*
 * Registers a text and an icon cell renderer that carry an extra name string, and for each a cell
 * accessible that reads it. The renderer's class names its accessible type, which is how GTK comes
 * to create the matching accessible for a cell. The name goes from the renderer's property to the
 * accessible each time GTK updates the accessible's cache. Each renderer owns its copy of the
 * string and frees it when a new one is set or the renderer is finalized.
 */
#include "app/widgets/named_cells.h"

#include <gtk/gtk-a11y.h>

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

namespace {

// Installing and reading the property share this constant, so the two cannot drift apart.
// G_PARAM_STATIC_STRINGS makes GObject keep the pointer instead of a copy, so it must stay valid
// for the whole run, as a literal does.
constexpr const char* kNameProperty = "accessible-name";

// After GTK has filled a cell's accessible from its row, name it by the renderer's property.
template <typename ParentClass>
void nameCell(GtkCellAccessible* cell, ParentClass* parentClass, gboolean emitSignal) {
  // The parent class has to come from the caller. The cell's own class holds the overriding
  // update_cache that called this function, so looking it up through the cell would recurse
  // without end.
  auto* parent = GTK_CELL_ACCESSIBLE_CLASS(parentClass);
  if (parent->update_cache) parent->update_cache(cell, emitSignal);
  GtkCellRenderer* rendererRef = nullptr;
  // For an object property g_object_get adds a reference that the caller must release, hence the
  // GObjectPtr just below.
  g_object_get(cell, "renderer", &rendererRef, nullptr);
  GObjectPtr<GtkCellRenderer> renderer(rendererRef);
  if (!renderer) return;
  gchar* nameCopy = nullptr;
  // A string property comes back as a new copy to be freed with g_free, or as null while no name
  // has been set, since the renderers start with a null field. That is why the test below checks
  // the pointer before the first character.
  g_object_get(renderer.get(), kNameProperty, &nameCopy, nullptr);
  GCharPtr name(nameCopy);
  // An empty name leaves the cell named by what it shows.
  if (name && *name) atk_object_set_name(ATK_OBJECT(cell), name.get());
}

// Must run after the class has its set_property and get_property, because GObject refuses a
// writable or readable property on a class without them. Each call makes a new param spec, as one
// spec can belong to only one class.
void installNameProperty(GObjectClass* klass) {
  // The id 1 is the one the generated getter and setter compare with, so both change together. It
  // cannot clash with the parent's ids: GObject sends a property such as "text" to the handlers of
  // the class that installed it.
  g_object_class_install_property(
      klass, 1,
      g_param_spec_string(kNameProperty, "Accessible name",
                          "What a screen reader says for the cell", "",
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
}

}  // namespace

}  // namespace gradeloom

// GObject boilerplate, in C style.
extern "C" {

// Accessibles: GTK's own cell accessible, named by the renderer's property after each update.
#define GL_NAMED_CELL_ACCESSIBLE(TypeName, type_name, ParentType, PARENT_TYPE)   \
  typedef struct {                                                               \
    ParentType parent;                                                           \
  } TypeName;                                                                    \
  typedef struct {                                                               \
    ParentType##Class parent_class;                                              \
  } TypeName##Class;                                                             \
  G_DEFINE_TYPE(TypeName, type_name, PARENT_TYPE)                                \
  static void type_name##_update_cache(GtkCellAccessible* cell, gboolean emit) { \
    gradeloom::nameCell(cell, type_name##_parent_class, emit);                   \
  }                                                                              \
  static void type_name##_class_init(TypeName##Class* klass) {                   \
    GTK_CELL_ACCESSIBLE_CLASS(klass)->update_cache = type_name##_update_cache;   \
  }                                                                              \
  static void type_name##_init(TypeName*) {}

// G_DEFINE_TYPE declares the parent class pointer and expects functions named after the type, so
// the name arguments must match throughout. Here gl_named_text_cell_accessible_update_cache hands
// the GtkTextCellAccessible class to nameCell. These types come before the renderers because the
// renderers' class setup calls their get_type functions.
GL_NAMED_CELL_ACCESSIBLE(GlNamedTextCellAccessible, gl_named_text_cell_accessible,
                         GtkTextCellAccessible, GTK_TYPE_TEXT_CELL_ACCESSIBLE)
GL_NAMED_CELL_ACCESSIBLE(GlNamedImageCellAccessible, gl_named_image_cell_accessible,
                         GtkImageCellAccessible, GTK_TYPE_IMAGE_CELL_ACCESSIBLE)

// Renderers.
#define GL_NAMED_RENDERER(TypeName, type_name, ParentType, PARENT_TYPE, ACCESSIBLE_TYPE)          \
  typedef struct {                                                                                \
    ParentType parent;                                                                            \
    gchar* name;                                                                                  \
  } TypeName;                                                                                     \
  typedef struct {                                                                                \
    ParentType##Class parent_class;                                                               \
  } TypeName##Class;                                                                              \
  G_DEFINE_TYPE(TypeName, type_name, PARENT_TYPE)                                                 \
  static void type_name##_set_property(GObject* object, guint id, const GValue* value,            \
                                       GParamSpec* pspec) {                                       \
    if (id != 1) {                                                                                \
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);                                       \
      return;                                                                                     \
    }                                                                                             \
    TypeName* self = reinterpret_cast<TypeName*>(object);                                         \
    g_free(self->name);                                                                           \
    self->name = g_value_dup_string(value);                                                       \
  }                                                                                               \
  static void type_name##_get_property(GObject* object, guint id, GValue* value,                  \
                                       GParamSpec* pspec) {                                       \
    if (id != 1) {                                                                                \
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);                                       \
      return;                                                                                     \
    }                                                                                             \
    g_value_set_string(value, reinterpret_cast<TypeName*>(object)->name);                         \
  }                                                                                               \
  static void type_name##_finalize(GObject* object) {                                             \
    g_free(reinterpret_cast<TypeName*>(object)->name);                                            \
    G_OBJECT_CLASS(type_name##_parent_class)->finalize(object);                                   \
  }                                                                                               \
  static void type_name##_class_init(TypeName##Class* klass) {                                    \
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);                                            \
    objectClass->set_property = type_name##_set_property;                                         \
    objectClass->get_property = type_name##_get_property;                                         \
    objectClass->finalize = type_name##_finalize;                                                 \
    gradeloom::installNameProperty(objectClass);                                                  \
    gtk_cell_renderer_class_set_accessible_type(GTK_CELL_RENDERER_CLASS(klass), ACCESSIBLE_TYPE); \
  }                                                                                               \
  static void type_name##_init(TypeName* self) { self->name = nullptr; }

GL_NAMED_RENDERER(GlNamedTextRenderer, gl_named_text_renderer, GtkCellRendererText,
                  GTK_TYPE_CELL_RENDERER_TEXT, gl_named_text_cell_accessible_get_type())
GL_NAMED_RENDERER(GlNamedIconRenderer, gl_named_icon_renderer, GtkCellRendererPixbuf,
                  GTK_TYPE_CELL_RENDERER_PIXBUF, gl_named_image_cell_accessible_get_type())

}  // extern "C"

namespace gradeloom {

// The first call registers the type and sets up its class, property and accessible type included;
// later calls only make an instance. The result has a floating reference, which the column or cell
// layout it is packed into takes over.
GtkCellRenderer* namedTextRendererNew() {
  return GTK_CELL_RENDERER(g_object_new(gl_named_text_renderer_get_type(), nullptr));
}

// One renderer serves all rows of its column, so its name is that of the row last loaded into it
// and has to be set again for each row, like the icon itself.
GtkCellRenderer* namedIconRendererNew() {
  return GTK_CELL_RENDERER(g_object_new(gl_named_icon_renderer_get_type(), nullptr));
}

}  // namespace gradeloom
