// Stores made the way the web view makes them (SQLite in WAL mode, values as UTF-16LE), for the
// guard's tests and its benchmark. No test framework here.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "app/store_reader.hpp"

namespace store_fixture {

inline std::string utf16le(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto unit = [&out](std::uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Writes one value into an open store as the web view does; true when it was written.
inline bool put(sqlite3* db, const std::string& key, const std::string& value) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?1, ?2)", -1, &st, nullptr);
  const std::string blob = utf16le(value);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  const bool done = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return done;
}

// Writes `items` into the store of `paths`; with `keep_log` the last change stays in the write-ahead
// log, as the web view leaves it when its process is killed. Returns what failed, or "".
inline std::string write_store(const quarn::StorePaths& paths, const std::map<std::string, std::string>& items,
                               bool keep_log = false) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(paths.store).parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open(paths.store.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + paths.store;
  }
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON "
               "CONFLICT FAIL)",
               nullptr, nullptr, nullptr);
  if (keep_log) sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  for (const auto& [key, value] : items) {
    if (!put(db, key, value)) {
      sqlite3_close(db);
      return "cannot write " + key + " into " + paths.store;
    }
  }
  if (keep_log) {
    // Copies taken while the connection is open: the log as a killed process leaves it.
    const fs::path db_copy = fs::path(paths.data_dir) / "db", wal_copy = fs::path(paths.data_dir) / "wal";
    fs::copy_file(paths.store, db_copy, fs::copy_options::overwrite_existing);
    fs::copy_file(paths.store + "-wal", wal_copy, fs::copy_options::overwrite_existing);
    sqlite3_close(db);
    fs::remove(paths.store + "-shm");
    fs::copy_file(db_copy, paths.store, fs::copy_options::overwrite_existing);
    fs::copy_file(wal_copy, paths.store + "-wal", fs::copy_options::overwrite_existing);
    fs::remove(db_copy);
    fs::remove(wal_copy);
    return "";
  }
  sqlite3_close(db);
  return "";
}

}  // namespace store_fixture
