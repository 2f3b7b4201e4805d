// MinutesNotes: the store's repository of the table `vault_notes`, what was
// last written as each meeting's minutes file. Every method runs under the
// store's lock.
#pragma once

#include <optional>
#include <string_view>

#include "store/records.h"
#include "store/upload_error.h"

namespace quorvel::store {

class Store;

class MinutesNotes {
 public:
  explicit MinutesNotes(Store& store) : store_(store) {}
  MinutesNotes(const MinutesNotes&) = delete;
  MinutesNotes& operator=(const MinutesNotes&) = delete;

  DbResult<std::optional<VaultNote>> get_vault_note(std::string_view meeting_id);
  DbStatus upsert_vault_note(std::string_view meeting_id, std::string_view file_path,
                             std::string_view md_hash);

 private:
  Store& store_;
};

}  // namespace quorvel::store
