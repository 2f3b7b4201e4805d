# System libraries the core links (Debian 12 packages; see scripts/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)

add_library(quorvel_deps INTERFACE)
add_library(quorvel::deps ALIAS quorvel_deps)
target_compile_definitions(quorvel_deps INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED SPDLOG_FMT_EXTERNAL)
target_include_directories(quorvel_deps SYSTEM INTERFACE "${ASIO_INCLUDE_DIR}")
target_link_libraries(quorvel_deps INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json spdlog::spdlog SQLite::SQLite3 CURL::libcurl
  PkgConfig::SODIUM PkgConfig::OPUS PkgConfig::OGG PkgConfig::PULSE PkgConfig::SYSTEMD)
