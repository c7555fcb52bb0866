// What every fuzz target shares: the failures a reader may raise on bad input. Anything else
// escaping a reader (another exception type, a crash, a hang) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/platform/errors.h"

namespace gradeloom::fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs `read`; the expected failures of a bad input end it quietly.
template <typename Read>
void expectingFailures(Read&& read) {
  try {
    read();
  } catch (const FormatError&) {
  } catch (const FileNotFound&) {
  }
}

// A check that must hold whatever the input: a broken one is a finding.
inline void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace gradeloom::fuzz
