/*
 * Checks, from a table of inputs and expected results, how a typed or pasted address is cut down
 * to its host.
 */
#include "app/views/rows/canvas_host.h"

#include <gtest/gtest.h>

namespace gradeloom {
namespace {

TEST(CanvasHost, WhatWasTypedOrPastedGivesTheHost) {
  // Scheme, path, query, fragment and whitespace go, even a space inside the name; port, letter
  // case and IPv6 brackets stay. Input without a host gives an empty string.
  const struct {
    const char* typed;
    const char* host;
  } cases[] = {
      {"canvas.example.edu", "canvas.example.edu"},
      {"https://canvas.example.edu/", "canvas.example.edu"},
      {"  canvas.example.edu \n", "canvas.example.edu"},
      {"HTTP://Canvas.Example.edu/courses/12/gradebook", "Canvas.Example.edu"},
      {"https://canvas.example.edu/?login_success=1", "canvas.example.edu"},
      {"canvas.example.edu#top", "canvas.example.edu"},
      {"127.0.0.1:8443/", "127.0.0.1:8443"},
      {"https://[::1]:8443/api/v1", "[::1]:8443"},
      {"can vas.example.edu", "canvas.example.edu"},
      {"https://", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(canvasHost(c.typed), c.host) << c.typed;
}

}  // namespace
}  // namespace gradeloom
