// Settings: the store's repository of the key/value table `settings`. Every
// method runs under the store's lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/upload_error.h"

namespace quorvel::store {

class Store;

class Settings {
 public:
  explicit Settings(Store& store) : store_(store) {}
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  DbResult<std::optional<std::string>> get_setting(std::string_view key);
  DbStatus set_setting(std::string_view key, std::string_view value);

 private:
  Store& store_;
};

}  // namespace quorvel::store
