/*
 * Binds text, and times formatted by db_time, to successive parameters. run() returns the first
 * bind error, or runs the statement when every bind succeeded.
 */
#include "store/row_binder.h"

#include "store/time_format.h"

namespace quorvel::store {

RowBinder& RowBinder::text(std::string_view value) {
  return next([&](int index) { return stmt_.bind_text(index, value); });
}

RowBinder& RowBinder::time(TimePoint value) {
  return next([&](int index) { return stmt_.bind_text(index, db_time(value)); });
}

DbStatus RowBinder::run() {
  if (error_) return Err(*error_);
  return stmt_.run();
}

}  // namespace quorvel::store
