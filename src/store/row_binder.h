// RowBinder: binds a statement's parameters ?1, ?2, ... left to right, one
// call per value, as RowReader reads columns. The first failure sticks and
// later calls bind nothing; run() then hands it back instead of running.
#pragma once

#include <optional>
#include <string_view>

#include "store/sqlite.h"
#include "store/upload_error.h"
#include "store/upload_types.h"

namespace quorvel::store {

class RowBinder {
 public:
  explicit RowBinder(sqlite::Statement& stmt) : stmt_(stmt) {}

  RowBinder& text(std::string_view value);
  RowBinder& time(TimePoint value);  // as the database's RFC 3339 text

  // The first failure, else the statement run to its end.
  DbStatus run();

 private:
  template <class Bind>
  RowBinder& next(Bind bind) {
    const int index = index_++;
    if (error_) return *this;
    if (auto bound = bind(index); !bound) error_ = std::move(bound).error();
    return *this;
  }

  sqlite::Statement& stmt_;
  int index_ = 1;
  std::optional<UploadError> error_;
};

}  // namespace quorvel::store
