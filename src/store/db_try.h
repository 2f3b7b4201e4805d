// Early-return helpers for the database code: TRY(status-expression) and
// TRY_ASSIGN(name, result-expression) hand an error on to the caller.
#pragma once

#include <utility>

#define QV_DB_TRY(expr)                                              \
  do {                                                               \
    if (auto _st = (expr); !_st) return Err(std::move(_st).error()); \
  } while (0)

#define QV_DB_TRY_ASSIGN(var, expr)                     \
  auto var##_r = (expr);                                \
  if (!var##_r) return Err(std::move(var##_r).error()); \
  auto var = std::move(*var##_r)
