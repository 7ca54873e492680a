// Reading the store as the web view leaves it: whole, with its log, damaged the way disks and
// crashes damage it, and while it is being written.
#include "app/store_reader.hpp"

#include <gtest/gtest.h>

#include <random>

#include "app/json_check.hpp"
#include "store_fixture.hpp"

using namespace store_fixture;
using quarn::Inspection;
using Health = quarn::Inspection::Health;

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

// What the page takes as its document, by its rule for a backup file: a copy that breaks it would
// start the page with the setup wizard if it were put back.
TEST(JsonCheck, ADocumentIsWhatThePageTakes) {
  // Three years with every member the page checks, and the names it checks used again further in.
  nlohmann::json full = nlohmann::json::parse(sample_document(1100));
  full["profile"] = {{"sex", "w"}, {"age", 34}, {"diary", nullptr}};
  full["train"] = {{"level", 2}, {"weights", {{"x", 1}}}};
  full["weights"] = nlohmann::json::array({{{"d", "2026-12-01"}, {"kg", 71.4}}});
  full["custom"] = nlohmann::json::array({{{"n", "Quark"}, {"custom", {}}, {"diary", nullptr}}});
  full["diary"]["2025-1001"]["diary"] = nullptr;
  const std::string big = full.dump(), big_indented = full.dump(1);
  nlohmann::json late = full;
  late["weights"] = nlohmann::json::object();  // dumped after the whole diary
  struct Case {
    std::string text;
    bool document;
  };
  const Case cases[] = {
      {"{\"diary\":{}}", true},
      {" \n\t{ \"diary\" : { } }\r\n ", true},
      {sample_document(), true},
      {big, true},
      {big_indented, true},
      {late.dump(), false},
      // The members the page checks, each as it may be and as it may not.
      {"{\"profile\":null,\"train\":null,\"weights\":null,\"custom\":null,\"diary\":{}}", true},
      {"{\"profile\":{},\"train\":{\"level\":1},\"weights\":[],\"custom\":[{}],\"diary\":{\"d\":1}}", true},
      {"{\"diary\":{},\"v\":\"anything\",\"credit\":[1,{}]}", true},
      {"{\"diary\":null}", false},
      {"{\"diary\":[]}", false},
      {"{\"diary\":\"{}\"}", false},
      {"{\"diary\":0}", false},
      {"{\"diary\":true}", false},
      {"{\"profile\":5,\"diary\":{}}", false},
      {"{\"profile\":[],\"diary\":{}}", false},
      {"{\"profile\":\"null\",\"diary\":{}}", false},
      {"{\"train\":false,\"diary\":{}}", false},
      {"{\"weights\":{},\"diary\":{}}", false},
      {"{\"weights\":\"[]\",\"diary\":{}}", false},
      {"{\"custom\":{},\"diary\":{}}", false},
      {"{\"custom\":1,\"diary\":{}}", false},
      // Valid JSON of other kinds, and no diary at all.
      {"null", false},
      {"[]", false},
      {"[{\"diary\":{}}]", false},
      {"\"{\\\"diary\\\":{}}\"", false},
      {"7", false},
      {"{}", false},
      {"{\"v\":2,\"profile\":null}", false},
      {"{\"__proto__\":{\"diary\":{}}}", false},
      // The names only at the top level count.
      {"{\"x\":{\"diary\":{}}}", false},
      {"{\"list\":[{\"diary\":{}}]}", false},
      {"{\"diary\":{\"diary\":null,\"profile\":5,\"weights\":{}}}", true},
      {"{\"x\":{\"profile\":5},\"diary\":{},\"y\":[{\"custom\":{}}]}", true},
      // Of a name used twice the last counts.
      {"{\"diary\":null,\"diary\":{}}", true},
      {"{\"diary\":{},\"diary\":null}", false},
      {"{\"profile\":5,\"diary\":{},\"profile\":null}", true},
      {"{\"diary\":{},\"weights\":[],\"weights\":{}}", false},
      // Names as JSON.parse reads them.
      {"{\"di\\u0061ry\":{}}", true},
      {"{\"\\u0064\\u0069\\u0061\\u0072\\u0079\":{}}", true},
      {"{\"diary\":{},\"\\u0070rofile\":5}", false},
      {"{\"diary\":{},\"pr\\u006Ffile\":5}", false},
      {"{\"diary\":{},\"\\train\":5}", true},  // a tab, then "rain"
      {"{\"diary\\u0000\":{}}", false},
      {"{\"Diary\":{}}", false},
      {"{\"diary \":{}}", false},
      {"{\"diaryy\":{}}", false},
      {"{\"diar\":{}}", false},
      // Not JSON at all.
      {"", false},
      {"   ", false},
      {"{\"diary\":{}", false},
      {"{\"diary\":{}}x", false},
      {"{\"diary\":{},}", false},
      {"{\"diary\":{},\"profile\":nul}", false},
      {"{\"diary\":{}} {}", false},
      {big.substr(0, big.size() - 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(quarn::is_document(c.text), c.document) << "«" << c.text.substr(0, 200) << "»";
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
         make_store({{KEY, doc}, {PAGE_KEY, "essen"}});
       },
       Health::Sound},
      {"the document only in the log",
       [&] {
         make_store({{KEY, doc}}, true);
       },
       Health::Sound},
      {"no document",
       [&] {
         make_store({{PAGE_KEY, "essen"}});
       },
       Health::NoDocument},
      {"an empty document",
       [&] {
         make_store({{KEY, ""}});
       },
       Health::NoDocument},
      {"the text cut",
       [&] {
         make_store({{KEY, doc.substr(0, doc.size() / 2)}});
       },
       Health::BadText},
      {"one bad character",
       [&] {
         make_store({{KEY, "{\"v\":2,\"diary\":{}x}"}});
       },
       Health::BadText},
      {"garbage in the header",
       [&] {
         make_store({{KEY, doc}});
         damage(0, "GARBAGEGARBAGEGARBAGE");
       },
       Health::Damaged},
      {"truncated",
       [&] {
         make_store({{KEY, doc}});
         fs::resize_file(paths_.store, fs::file_size(paths_.store) / 3);
       },
       Health::Damaged},
      {"garbage in a page's structure",
       [&] {
         make_store({{KEY, doc}});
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
    reset_folder();
    c.prepare();
    const auto before = tree(root_);
    const Inspection found = quarn::inspect_store(paths_);
    EXPECT_EQ(found.health, c.want) << c.name << ": " << found.detail;
    if (c.want == Health::Sound) {
      EXPECT_TRUE(found.text == doc) << c.name;
    }
    EXPECT_TRUE(tree(root_) == before) << c.name << ": the inspection changed the folder";
  }
}

// While the program runs, the web view holds the store open and its changes sit in the log: the
// check while running sees each change by the stamp and reads it, without touching the files.
TEST_F(Store, AStoreBeingWrittenIsReadWithItsNewestChange) {
  make_store({{KEY, sample_document(5)}});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(paths_.store.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  const auto before = quarn::store_stamp(paths_);
  EXPECT_TRUE(before == quarn::store_stamp(paths_)) << "nothing written, nothing changed";
  for (const int days : {6, 7}) {
    const auto stamp = quarn::store_stamp(paths_);
    const std::string doc = sample_document(days);
    ASSERT_TRUE(put(db, KEY, doc));
    EXPECT_FALSE(stamp == quarn::store_stamp(paths_)) << days;
    const auto files = tree(root_);
    const Inspection found = quarn::inspect_store(paths_);
    EXPECT_EQ(found.health, Health::Sound) << found.detail;
    EXPECT_TRUE(found.text == doc) << days;
    EXPECT_TRUE(tree(root_) == files) << days << ": the check changed the folder";
  }
  sqlite3_close(db);
}

TEST_F(Store, TheStampSeesTheStoreAndItsLogAppearAndGo) {
  const auto empty = quarn::store_stamp(paths_);
  make_store({{KEY, sample_document(5)}});
  const auto stored = quarn::store_stamp(paths_);
  EXPECT_FALSE(stored == empty);
  write(paths_.store + "-wal", "log");
  EXPECT_FALSE(quarn::store_stamp(paths_) == stored);
  fs::remove(paths_.store + "-wal");
  EXPECT_TRUE(quarn::store_stamp(paths_) == stored);
  // The index changes on every read and holds no data.
  write(paths_.store + "-shm", "index");
  EXPECT_TRUE(quarn::store_stamp(paths_) == stored);
}

// A snapshot the data folder has no room for tells nothing about the store: it must not read as a
// damaged store, which the start would move aside.
TEST_F(Store, ASnapshotWithoutRoomIsNoDamage) {
  make_store({{KEY, sample_document(50)}}, true);
  const std::string out = in_child(
      [this] {
        const Inspection found = quarn::inspect_store(paths_);
        return found.unread ? found.unread->log() : "read: " + found.detail;
      },
      false, 4096);
  EXPECT_NE(out.find("cannot write " + paths_.data_dir + "/store-check.tmp/store"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(paths_.data_dir + "/store-check.tmp"));
}
