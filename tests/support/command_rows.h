// Helpers over the registry's rows for tests that call an area's bodies
// directly, or that run the real rows with bodies of their own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/command.h"

namespace quorvel::testing {

// The answer-now body of every row, by name (rows that answer later are left out).
inline std::map<std::string, commands::CommandBody> bodies_by_name(
    const std::vector<commands::Command>& rows) {
  std::map<std::string, commands::CommandBody> bodies;
  for (const auto& row : rows) {
    if (const auto* body = std::get_if<commands::CommandBody>(&row.body))
      bodies.emplace(std::string(row.name), *body);
  }
  return bodies;
}

// Gives the row named `name` another body (the row must exist).
inline void replace_body(std::vector<commands::Command>& rows, std::string_view name,
                         commands::CommandBody body) {
  for (auto& row : rows) {
    if (row.name == name && row.plugin.empty()) {
      row.body = std::move(body);
      return;
    }
  }
  ADD_FAILURE() << "no row named " << name;
}

}  // namespace quorvel::testing
