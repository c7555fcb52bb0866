// The Canvas host as the settings screen uses it, from what the user typed or pasted: an
// address copied from the browser ("https://canvas.example.edu/courses/12") gives its host.
#pragma once

#include <string>
#include <string_view>

namespace gradeloom {

// Without white space, a scheme ("https://"), a path, a query or a fragment; a port stays.
std::string canvasHost(std::string_view typed);

}  // namespace gradeloom
