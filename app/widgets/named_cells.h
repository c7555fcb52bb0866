// Cell renderers whose cells a screen reader announces by a name of their own, set per row
// through the "accessible-name" property (for example "Claim Ada Lovelace" for a cell that
// shows "claim", or "Release Ada Lovelace" for an icon).
#pragma once

#include <gtk/gtk.h>

namespace gradeloom {

// A text renderer with the property "accessible-name".
GtkCellRenderer* namedTextRendererNew();
// An icon renderer with the property "accessible-name".
GtkCellRenderer* namedIconRendererNew();

}  // namespace gradeloom
