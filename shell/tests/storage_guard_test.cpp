// The storage guard on real files: stores made the way the web view makes them (SQLite, WAL,
// values as UTF-16), damaged the way disks and crashes damage them.
#include "app/storage_guard.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/json_check.hpp"
#include "app/messages.hpp"
#include "app/page_crashes.hpp"

namespace fs = std::filesystem;
using quarn::Inspection;
using Health = quarn::Inspection::Health;

namespace {

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string utf16le(std::string_view utf8) {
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

// A document like the page's, large enough to span many database pages.
std::string sample_document(int days = 300) {
  nlohmann::json diary = nlohmann::json::object();
  for (int d = 0; d < days; ++d) {
    // Keys and ids built by appending: GCC 12 warns falsely about "literal" + std::string at -O3.
    std::string key = "2025-", id = "i";
    key += std::to_string(1000 + d);
    id += std::to_string(d);
    diary[key] = {{"items", {{{"id", id}, {"meal", "frueh"}, {"n", "Müsli 🥣"}, {"g", 60}, {"k", 230}}}},
                  {"water", d % 9}};
  }
  return nlohmann::json{{"v", 2}, {"profile", nullptr}, {"diary", diary}, {"credit", true}}.dump();
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quarn-guard-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    paths_ = quarn::store_paths(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the store as the web view does; with `keep_log` the last change stays in the
  // write-ahead log, as after a crash.
  void make_store(const std::map<std::string, std::string>& items, bool keep_log = false) {
    fs::create_directories(fs::path(paths_.store).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(paths_.store.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON "
                 "CONFLICT FAIL)",
                 nullptr, nullptr, nullptr);
    if (keep_log) sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    for (const auto& [key, value] : items) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?1, ?2)", -1, &st, nullptr);
      const std::string blob = utf16le(value);
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_finalize(st);
    }
    if (keep_log) {
      // Copies taken while the connection is open: the log as a killed process leaves it.
      fs::copy_file(paths_.store, root_ / "db", fs::copy_options::overwrite_existing);
      fs::copy_file(paths_.store + "-wal", root_ / "wal", fs::copy_options::overwrite_existing);
      sqlite3_close(db);
      fs::remove(paths_.store + "-shm");
      fs::copy_file(root_ / "db", paths_.store, fs::copy_options::overwrite_existing);
      fs::copy_file(root_ / "wal", paths_.store + "-wal", fs::copy_options::overwrite_existing);
      fs::remove(root_ / "db");
      fs::remove(root_ / "wal");
      return;
    }
    sqlite3_close(db);
  }

  void damage(std::uintmax_t offset, std::string_view bytes) {
    std::fstream f(paths_.store, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::map<std::string, std::string> snapshot_of_folder(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) out[fs::relative(entry.path(), folder).string()] = read(entry.path());
    return out;
  }

  fs::path root_;
  quarn::StorePaths paths_;
};

}  // namespace

TEST(JsonCheck, AgreesWithAFullParser) {
  const char* cases[] = {"{}", "[]", "0", "-0", "1.5e-3", "\"\"", "true", "null", " {\"a\" : [1, 2, {\"b\": null}] } ",
                         "\"\\u00e4\\n\\\"\"", "\"Müsli 🥣\"", "[[[[[]]]]]",
                         // Not JSON:
                         "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01", "1.", ".5", "-", "1e",
                         "+1", "tru", "nul", "\"abc", "\"\\x\"", "\"\\u12g4\"", "\"\t\"", "[1 2]", "{} {}",
                         "{\"a\":1}x", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
                         "[\"a\"]]", "NaN"};
  for (const char* text : cases) EXPECT_EQ(quarn::is_json(text), nlohmann::json::accept(text)) << "«" << text << "»";
}

TEST(JsonCheck, AgreesOnCutAndMutatedDocuments) {
  const std::string doc = sample_document(40);
  ASSERT_TRUE(quarn::is_json(doc));
  std::mt19937 random(7);
  const std::string bytes = "{}[],:\"\\0123456789.eE+-tfnu \x01\xC3\xA4";
  for (int i = 0; i < 4000; ++i) {
    std::string text = doc;
    if (i % 2) {
      text.resize(random() % doc.size());
    } else {
      text[random() % text.size()] = bytes[random() % bytes.size()];
    }
    // The page's JSON.parse takes "\ud800" escapes that the full parser refuses; none come up here.
    EXPECT_EQ(quarn::is_json(text), nlohmann::json::accept(text)) << i;
  }
}

TEST_F(Store, InspectionOfStoresAsTheyAreFound) {
  const std::string doc = sample_document();
  struct Case {
    const char* name;
    std::function<void()> prepare;
    Health want;
  };
  const Case cases[] = {
      {"no store", [] {}, Health::Missing},
      {"sound",
       [&] {
         make_store({{"quarnfit.v2", doc}, {"quarnfit.v2.page", "essen"}});
       },
       Health::Sound},
      {"the document only in the log",
       [&] {
         make_store({{"quarnfit.v2", doc}}, true);
       },
       Health::Sound},
      {"no document",
       [&] {
         make_store({{"quarnfit.v2.page", "essen"}});
       },
       Health::NoDocument},
      {"an empty document",
       [&] {
         make_store({{"quarnfit.v2", ""}});
       },
       Health::NoDocument},
      {"the text cut",
       [&] {
         make_store({{"quarnfit.v2", doc.substr(0, doc.size() / 2)}});
       },
       Health::BadText},
      {"one bad character",
       [&] {
         make_store({{"quarnfit.v2", "{\"v\":2,\"diary\":{}x}"}});
       },
       Health::BadText},
      {"garbage in the header",
       [&] {
         make_store({{"quarnfit.v2", doc}});
         damage(0, "GARBAGEGARBAGEGARBAGE");
       },
       Health::Damaged},
      {"truncated",
       [&] {
         make_store({{"quarnfit.v2", doc}});
         fs::resize_file(paths_.store, fs::file_size(paths_.store) / 3);
       },
       Health::Damaged},
      {"garbage in a page's structure",
       [&] {
         make_store({{"quarnfit.v2", doc}});
         damage(4096 + 8, std::string(64, '\xA5'));
       },
       Health::Damaged},
      {"not a database at all",
       [&] {
         fs::create_directories(fs::path(paths_.store).parent_path());
         write(paths_.store, "hello");
       },
       Health::Damaged},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    c.prepare();
    const auto before = snapshot_of_folder(root_);
    const Inspection found = quarn::inspect_store(paths_);
    EXPECT_EQ(found.health, c.want) << c.name << ": " << found.detail;
    if (c.want == Health::Sound) {
      EXPECT_TRUE(found.text == doc) << c.name;
    }
    EXPECT_TRUE(snapshot_of_folder(root_) == before) << c.name << ": the inspection changed the folder";
  }
}

TEST_F(Store, ASoundDocumentIsCopiedAndTheCopyRenewed) {
  const std::string first = sample_document(10), second = sample_document(11), third = sample_document(12),
                    fourth = sample_document(13);
  // A start as the program makes it: the store checked, then its document copied.
  const auto start = [this](std::time_t when) {
    const auto report = quarn::guard_store(paths_, when);
    EXPECT_EQ(report.found.health, Health::Sound);
    EXPECT_FALSE(report.restored);
    EXPECT_TRUE(report.aside.empty());
    return quarn::keep_copy(paths_, report.found.text, when);
  };
  make_store({{"quarnfit.v2", first}});
  EXPECT_FALSE(start(1000));
  EXPECT_TRUE(read(paths_.copies + "/document.json") == first);

  // Unchanged: only the time is new.
  EXPECT_FALSE(start(2000));
  auto copy = quarn::scan_copies(paths_).newest_good;
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->text == first);
  EXPECT_EQ(copy->taken, 2000);
  EXPECT_FALSE(fs::exists(paths_.copies + "/document-1.json"));

  // Changed three times on the same day: the newest copy follows, the day's copy keeps the day's
  // first document.
  for (const auto& [text, when] : {std::pair{second, 3000}, {third, 4000}, {fourth, 5000}}) {
    make_store({{"quarnfit.v2", text}});
    EXPECT_FALSE(start(when));
  }
  EXPECT_TRUE(read(paths_.copies + "/document.json") == fourth);
  EXPECT_TRUE(read(paths_.copies + "/document-1970-01-01.json") == first);
  EXPECT_FALSE(fs::exists(paths_.copies + "/document-1.json"));
  EXPECT_FALSE(fs::exists(paths_.copies + "/document.json.tmp"));
}

TEST_F(Store, WhatTheStartDoesWithAStoreThatIsNotSound) {
  const std::string good = sample_document(20), newer = sample_document(21);
  struct Case {
    const char* name;
    bool with_copy;
    std::function<void()> prepare;
    bool restored;
    std::vector<std::string> aside;  // files expected in the aside folder
  };
  const std::string store_name = fs::path(paths_.store).filename().string();
  const Case cases[] = {
      {"damaged, with a copy",
       true,
       [&] {
         make_store({{"quarnfit.v2", newer}});
         damage(0, "GARBAGE");
       },
       true,
       {store_name}},
      {"damaged with a log beside it, with a copy",
       true,
       [&] {
         make_store({{"quarnfit.v2", newer}});
         damage(0, "GARBAGE");
         write(paths_.store + "-wal", std::string(5000, 'w'));
       },
       true,
       {store_name, store_name + "-wal"}},
      {"damaged, no copy",
       false,
       [&] {
         make_store({{"quarnfit.v2", newer}});
         fs::resize_file(paths_.store, 1000);
       },
       false,
       {store_name}},
      {"bad text, with a copy",
       true,
       [&] {
         make_store({{"quarnfit.v2", "{\"v\":2,"}});
       },
       true,
       {"quarnfit.v2.json"}},
      {"bad text, no copy",
       false,
       [&] {
         make_store({{"quarnfit.v2", "{\"v\":2,"}});
       },
       false,
       {"quarnfit.v2.json"}},
      {"missing, with a copy", true, [] {}, true, {}},
      {"no document, with a copy",
       true,
       [&] {
         make_store({{"quarnfit.v2.page", "heute"}});
       },
       true,
       {}},
      {"missing, no copy", false, [] {}, false, {}},
      {"no document, no copy",
       false,
       [&] {
         make_store({{"quarnfit.v2.page", "heute"}});
       },
       false,
       {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (c.with_copy) {
      ASSERT_FALSE(quarn::keep_copy(paths_, good, 500));
    }
    c.prepare();
    const auto found = snapshot_of_folder(fs::path(paths_.store).parent_path());

    const auto report = quarn::guard_store(paths_, 1000);
    EXPECT_FALSE(report.refused) << c.name << ": " << report.refused->log();
    EXPECT_EQ(report.restored.has_value(), c.restored) << c.name;
    if (report.restored) {
      EXPECT_TRUE(report.restored->text == good) << c.name;
      EXPECT_EQ(report.restored->taken, 500) << c.name;
    }
    const auto aside = report.aside.empty() ? std::map<std::string, std::string>{} : snapshot_of_folder(report.aside);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : aside) names.push_back(name);
    EXPECT_EQ(names, c.aside) << c.name;
    // Moved, not changed: the files aside are the files found.
    for (const auto& [name, bytes] : aside) {
      if (found.count(name)) {
        EXPECT_TRUE(bytes == found.at(name)) << c.name << ": " << name;
      }
    }
    if (!c.aside.empty() && c.aside.front() == store_name) {
      EXPECT_FALSE(fs::exists(paths_.store)) << c.name;
    }
    if (c.aside == std::vector<std::string>{"quarnfit.v2.json"}) {
      EXPECT_EQ(aside.at("quarnfit.v2.json"), "{\"v\":2,") << c.name;
      EXPECT_TRUE(fs::exists(paths_.store)) << c.name << ": a sound database stays";
    }
    EXPECT_EQ(quarn::start_notice(report).has_value(), c.restored || !c.aside.empty()) << c.name;
    // The copy itself is never touched by what the start finds.
    if (c.with_copy) {
      EXPECT_TRUE(read(paths_.copies + "/document.json") == good) << c.name;
    }
  }
}

TEST_F(Store, AStartNoticeNamesTheCopysDateAndTheFolder) {
  make_store({{"quarnfit.v2", "{"}});
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"v\":2}", 1765617240));  // 2025-12-13 09:14 UTC
  const auto report = quarn::guard_store(paths_, 1765620000);
  const auto notice = quarn::start_notice(report);
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(quarn::german_date_time(1765617240)), std::string::npos) << *notice;
  EXPECT_NE(notice->find(report.aside), std::string::npos) << *notice;
  EXPECT_NE(notice->find("wiederhergestellt"), std::string::npos) << *notice;
}

TEST_F(Store, ADamagedCopyIsPassedOver) {
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"a\":1}", 100));
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"a\":2}", 200));
  write(paths_.copies + "/document.json", "{\"a\":");
  const auto copy = quarn::scan_copies(paths_).newest_good;
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->text, "{\"a\":1}");
}

TEST_F(Store, RoomAskedForGrowsWithTheStore) {
  auto check = quarn::check_room(paths_);
  EXPECT_TRUE(check.ok());
  EXPECT_EQ(check.needed, quarn::MIN_FREE);
  make_store({{"quarnfit.v2", sample_document(16000)}});
  const auto size = fs::file_size(paths_.store);
  ASSERT_GT(size * quarn::STORE_SIZE_FACTOR, quarn::MIN_FREE);
  check = quarn::check_room(paths_);
  EXPECT_EQ(check.needed, size * quarn::STORE_SIZE_FACTOR);

  const auto gone = quarn::check_room(quarn::store_paths((root_ / "nowhere").string()));
  EXPECT_EQ(gone.status, quarn::RoomCheck::Status::ReadOnly);
  EXPECT_EQ(gone.error, ENOENT);
}

TEST(PageCrashes, ReloadOnceAskWhenItEndsAgainWithinAMinute) {
  using namespace std::chrono_literals;
  using Action = quarn::PageCrashes::Action;
  const auto t0 = quarn::PageCrashes::Clock::time_point{} + 1h;
  quarn::PageCrashes crashes;
  EXPECT_EQ(crashes.on_crash(t0), Action::Reload);
  EXPECT_EQ(crashes.on_crash(t0 + 59s), Action::Ask);
  crashes.reloaded(t0 + 70s);  // the user chose to try again
  EXPECT_EQ(crashes.on_crash(t0 + 100s), Action::Ask);
  EXPECT_EQ(crashes.on_crash(t0 + 131s), Action::Reload);
  EXPECT_EQ(crashes.on_crash(t0 + 200s), Action::Reload);
}
