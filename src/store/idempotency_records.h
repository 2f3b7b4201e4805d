// IdempotencyRecords: the store's repository of the table `idempotency_keys`,
// records of work done or started against the backend. Every method runs
// under the store's lock.
#pragma once

#include <optional>
#include <string_view>

#include "store/records.h"
#include "store/upload_error.h"
#include "store/upload_types.h"

namespace quorvel::store {

class Store;

class IdempotencyRecords {
 public:
  explicit IdempotencyRecords(Store& store) : store_(store) {}
  IdempotencyRecords(const IdempotencyRecords&) = delete;
  IdempotencyRecords& operator=(const IdempotencyRecords&) = delete;

  DbResult<std::optional<IdempotencyRecord>> get_idempotency_key(std::string_view key);
  // Inserts, or on an existing key replaces only status and updated_at.
  DbStatus upsert_idempotency_key(const IdempotencyRecord& rec);
  // Upserts "upload:{meeting}" / "upload" / "completed" at `completed_at`.
  DbStatus record_upload_completed(std::string_view meeting_id, TimePoint completed_at);

 private:
  Store& store_;
};

}  // namespace quorvel::store
