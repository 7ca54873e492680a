// The storage guard's start on real files: what it does with each store it finds, with damaged
// copies, and that a step of its own that fails leaves every byte as it was.
#include "app/storage_guard.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>

#include "app/messages.hpp"
#include "app/page_crashes.hpp"
#include "store_fixture.hpp"

using namespace store_fixture;
using quarn::Inspection;
using Health = quarn::Inspection::Health;

TEST_F(Store, ASoundDocumentIsCopiedAndTheCopyRenewed) {
  const std::string first = sample_document(10), second = sample_document(11), third = sample_document(12),
                    fourth = sample_document(13);
  // A start as the program makes it: the store checked, then its document copied.
  const std::time_t day = local_noon(2026, 12, 13);
  const auto start = [this, day](std::time_t after) {
    const std::time_t when = day + after;
    const auto report = quarn::guard_store(paths_, when);
    EXPECT_EQ(report.found.health, Health::Sound);
    EXPECT_FALSE(report.restored);
    EXPECT_TRUE(report.aside.empty());
    return quarn::keep_copy(paths_, report.found.text, when);
  };
  make_store({{KEY, first}});
  EXPECT_FALSE(start(1000));
  EXPECT_TRUE(read(paths_.copies + "/document.json") == first);

  // Unchanged: only the time is new.
  EXPECT_FALSE(start(2000));
  auto copy = quarn::scan_copies(paths_).newest_good;
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->text == first);
  EXPECT_EQ(copy->taken, day + 2000);
  EXPECT_FALSE(fs::exists(paths_.copies + "/document-1.json"));

  // Changed three times on the same day: the newest copy follows, the day's copy keeps the day's
  // first document.
  for (const auto& [text, when] : {std::pair{second, 3000}, {third, 4000}, {fourth, 5000}}) {
    make_store({{KEY, text}});
    EXPECT_FALSE(start(when));
  }
  EXPECT_TRUE(read(paths_.copies + "/document.json") == fourth);
  EXPECT_TRUE(read(paths_.copies + "/document-2026-12-13.json") == first);
  EXPECT_FALSE(fs::exists(paths_.copies + "/document-1.json"));
  EXPECT_FALSE(fs::exists(paths_.copies + "/document.json.tmp"));
  EXPECT_FALSE(fs::exists(paths_.copies + "/document-2026-12-13.json.tmp"));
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
         make_store({{KEY, newer}});
         damage(0, "GARBAGE");
       },
       true,
       {store_name}},
      {"damaged with a log beside it, with a copy",
       true,
       [&] {
         make_store({{KEY, newer}});
         damage(0, "GARBAGE");
         write(paths_.store + "-wal", std::string(5000, 'w'));
       },
       true,
       {store_name, store_name + "-wal"}},
      {"damaged, no copy",
       false,
       [&] {
         make_store({{KEY, newer}});
         fs::resize_file(paths_.store, 1000);
       },
       false,
       {store_name}},
      {"bad text, with a copy",
       true,
       [&] {
         make_store({{KEY, "{\"v\":2,"}});
       },
       true,
       {KEPT_TEXT}},
      {"bad text, no copy",
       false,
       [&] {
         make_store({{KEY, "{\"v\":2,"}});
       },
       false,
       {KEPT_TEXT}},
      {"missing, with a copy", true, [] {}, true, {}},
      {"no document, with a copy",
       true,
       [&] {
         make_store({{PAGE_KEY, "heute"}});
       },
       true,
       {}},
      {"missing, no copy", false, [] {}, false, {}},
      {"no document, no copy",
       false,
       [&] {
         make_store({{PAGE_KEY, "heute"}});
       },
       false,
       {}},
  };
  for (const auto& c : cases) {
    reset_folder();
    if (c.with_copy) {
      ASSERT_FALSE(quarn::keep_copy(paths_, good, 500));
    }
    c.prepare();
    const auto found = tree(fs::path(paths_.store).parent_path());

    const auto report = quarn::guard_store(paths_, 1000);
    EXPECT_FALSE(report.refused) << c.name << ": " << report.refused->log();
    EXPECT_EQ(report.restored.has_value(), c.restored) << c.name;
    if (report.restored) {
      EXPECT_TRUE(report.restored->text == good) << c.name;
      EXPECT_EQ(report.restored->taken, 500) << c.name;
    }
    const auto aside = report.aside.empty() ? std::map<std::string, std::string>{} : tree(report.aside);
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
    if (c.aside == std::vector<std::string>{KEPT_TEXT}) {
      EXPECT_EQ(aside.at(KEPT_TEXT), "{\"v\":2,") << c.name;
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
  make_store({{KEY, "{"}});
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"v\":2,\"diary\":{}}", 1765617240));  // 2025-12-13 09:14 UTC
  const auto report = quarn::guard_store(paths_, 1765620000);
  const auto notice = quarn::start_notice(report);
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(quarn::german_date_time(1765617240)), std::string::npos) << *notice;
  EXPECT_NE(notice->find(report.aside), std::string::npos) << *notice;
  EXPECT_NE(notice->find("wiederhergestellt"), std::string::npos) << *notice;
}

// Copies found damaged at a start are moved aside with whatever else is damaged, never removed,
// and never taken for the document.
TEST_F(Store, DamagedCopiesAreMovedAsideNotRemoved) {
  const std::time_t now = local_noon(2026, 12, 13), day = 24 * 60 * 60;
  const std::string good = sample_document(20), newer = sample_document(21);
  const std::string store_name = fs::path(paths_.store).filename().string();
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string restored;             // the copy put back, "" for none
    std::vector<std::string> aside;   // what the aside folder holds afterwards
    std::vector<std::string> copies;  // what the copies folder holds afterwards
  };
  const Case cases[] = {
      {"a sound store beside a damaged copy",
       [&] {
         make_store({{KEY, newer}});
         put_copy("document.json", good.substr(0, 100), now - day);
         put_copy("document-2026-12-12.json", good, now - day);
       },
       "",
       {"document.json"},
       {"document-2026-12-12.json"}},
      {"a damaged store and every copy damaged",
       [&] {
         make_store({{KEY, newer}});
         damage(0, "GARBAGE");
         put_copy("document.json", "", now - day);
         put_copy("document-2026-12-12.json", "{\"v\":", now - day);
         put_copy("document-1.json", "\x01\x02", now - 2 * day);
       },
       "",
       {"document-1.json", "document-2026-12-12.json", "document.json", store_name},
       {}},
      {"a missing store and every copy damaged",
       [&] { put_copy("document.json", "{\"v\":", now - day); },
       "",
       {"document.json"},
       {}},
      {"a damaged text, the newest copy damaged, a day copy good",
       [&] {
         make_store({{KEY, "{\"v\":2,"}});
         put_copy("document.json", "{\"v\":", now - day);
         put_copy("document-2026-12-11.json", good, now - 2 * day);
       },
       "document-2026-12-11.json",
       {"document.json", KEPT_TEXT},
       {"document-2026-12-11.json"}},
  };
  for (const auto& c : cases) {
    reset_folder();
    c.prepare();
    const auto found = tree(root_);
    const auto report = quarn::guard_store(paths_, now);
    EXPECT_FALSE(report.refused) << c.name << ": " << report.refused->log();
    EXPECT_EQ(report.restored ? fs::path(report.restored->path).filename().string() : "", c.restored) << c.name;
    std::vector<std::string> aside;
    for (const auto& [name, bytes] : tree(report.aside)) {
      aside.push_back(name);
      // Moved, not changed: a copy aside holds the bytes it held where it was.
      const std::string was = "saved-documents/" + name;
      if (found.count(was)) {
        EXPECT_TRUE(bytes == found.at(was)) << c.name << ": " << name;
      }
    }
    EXPECT_EQ(aside, c.aside) << c.name;
    std::vector<std::string> copies;
    for (const auto& [name, bytes] : tree(paths_.copies)) copies.push_back(name);
    EXPECT_EQ(copies, c.copies) << c.name;
    for (const auto& moved : report.damaged_copies) {
      EXPECT_EQ(fs::path(moved).parent_path().string(), report.aside) << c.name;
    }
    const auto notice = quarn::start_notice(report);
    ASSERT_TRUE(notice) << c.name;
    EXPECT_NE(notice->find("beschädigt"), std::string::npos) << c.name << ": " << *notice;
    EXPECT_NE(notice->find(report.aside), std::string::npos) << c.name << ": " << *notice;
    // The next start finds no damaged copy any more.
    EXPECT_TRUE(quarn::guard_store(paths_, now + 60).damaged_copies.empty()) << c.name;
  }
}

// The copy put back after a damage is the one that holds the newest document, known from its name:
// document.json, then the day copies by their dates, then the generations of the build before. File
// times, which a clock set wrong makes lie, decide nothing; a copy the page would not take as its
// document is moved aside like a cut one and never stands in the way of an older good copy.
TEST_F(Store, TheCopyPutBackIsKnownFromItsNameNotItsTime) {
  const std::time_t t = local_noon(2026, 12, 13), day = 24 * 60 * 60;
  const std::string years = sample_document(1100);
  const auto doc = [](int n) { return "{\"v\":2,\"diary\":{},\"n\":" + std::to_string(n) + "}"; };
  const std::string store_name = fs::path(paths_.store).filename().string();
  struct File {
    std::string name;
    std::string text;
    std::time_t modified;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::string restored;                   // "" for none
    std::vector<std::string> damaged = {};  // copies moved aside
  };
  // document.json holding valid JSON that is no document, renewed last, beside three years in the
  // day's copy.
  const auto no_document = [&](const char* name, std::string text) {
    return Case{name,
                {{"document.json", std::move(text), t + 3600},
                 {"document-2026-12-13.json", years, t},
                 {"document-2026-12-12.json", doc(2), t - day}},
                "document-2026-12-13.json",
                {"document.json"}};
  };
  const Case cases[] = {
      {"a day copy written while the clock ran ahead",
       {{"document.json", doc(1), t}, {"document-2026-12-13.json", doc(2), t + 30 * day}},
       "document.json"},
      {"document.json older than every day copy",
       {{"document.json", doc(1), t - 10 * day},
        {"document-2026-12-12.json", doc(2), t},
        {"document-2026-12-11.json", doc(3), t + day}},
       "document.json"},
      {"document.json cut, the day copies' times reversed",
       {{"document.json", "{\"v\":2,\"diary\":", t + day},
        {"document-2026-12-11.json", doc(2), t},
        {"document-2026-12-12.json", doc(3), t - 5 * day}},
       "document-2026-12-12.json",
       {"document.json"}},
      no_document("document.json null", "null"),
      no_document("document.json an empty list", "[]"),
      no_document("document.json an empty object", "{}"),
      no_document("document.json without its diary", "{\"v\":2,\"profile\":null}"),
      no_document("document.json with a null diary", "{\"diary\":null}"),
      no_document("document.json with a list for a diary", "{\"diary\":[]}"),
      no_document("document.json with a number for a profile", "{\"profile\":5,\"diary\":{}}"),
      no_document("document.json with an object for the weights", "{\"diary\":{},\"weights\":{}}"),
      {"day copies only, their times reversed",
       {{"document-2026-12-13.json", doc(3), t - 2 * day},
        {"document-2026-12-12.json", doc(2), t - day},
        {"document-2026-12-11.json", doc(1), t}},
       "document-2026-12-13.json"},
      {"the newest day copy no document",
       {{"document.json", "{", t + day},
        {"document-2026-12-13.json", "null", t + day},
        {"document-2026-12-12.json", doc(2), t - day}},
       "document-2026-12-12.json",
       {"document-2026-12-13.json", "document.json"}},
      {"a generation only", {{"document-1.json", doc(1), t - day}}, "document-1.json"},
      {"the first generation before the second, whatever their times",
       {{"document-2.json", doc(2), t}, {"document-1.json", doc(1), t - 3 * day}},
       "document-1.json"},
      {"a day copy before a generation with a later time",
       {{"document-1.json", doc(1), t + day}, {"document-2026-12-09.json", doc(2), t - 4 * day}},
       "document-2026-12-09.json"},
      {"no copy the page would take",
       {{"document.json", "null", t}, {"document-2026-12-13.json", "[]", t}, {"document-2.json", "{}", t}},
       "",
       {"document-2.json", "document-2026-12-13.json", "document.json"}},
  };
  for (const auto& c : cases) {
    reset_folder();
    make_store({{KEY, sample_document(5)}});
    damage(0, "GARBAGE");
    for (const auto& file : c.files) put_copy(file.name, file.text, file.modified);
    const auto report = quarn::guard_store(paths_, t + 2 * day);
    EXPECT_FALSE(report.refused) << c.name << ": " << report.refused->log();
    EXPECT_EQ(report.restored ? fs::path(report.restored->path).filename().string() : "", c.restored) << c.name;
    for (const auto& file : c.files) {
      if (report.restored && file.name == c.restored) {
        EXPECT_TRUE(report.restored->text == file.text) << c.name;
      }
    }
    std::vector<std::string> aside;
    for (const auto& [name, bytes] : tree(report.aside)) aside.push_back(name);
    std::vector<std::string> want = c.damaged;
    want.push_back(store_name);
    EXPECT_EQ(aside, want) << c.name;
  }
}

// Changes made while the program runs are in the copy that a damage at the next start brings back.
TEST_F(Store, ADamageAfterASessionBringsBackTheSessionsEnd) {
  const std::time_t start = local_noon(2026, 12, 13);
  const std::string morning = sample_document(30), evening = sample_document(31);
  make_store({{KEY, morning}});
  auto report = quarn::guard_store(paths_, start);
  ASSERT_FALSE(quarn::keep_copy(paths_, report.found.text, start));
  // The check while running: the stamp changed, the store is read and kept.
  const auto stamp = quarn::store_stamp(paths_);
  make_store({{KEY, evening}});
  ASSERT_FALSE(stamp == quarn::store_stamp(paths_));
  const auto running = quarn::inspect_store(paths_);
  ASSERT_EQ(running.health, Health::Sound);
  ASSERT_FALSE(quarn::keep_copy(paths_, running.text, start + 8 * 3600));

  damage(0, "GARBAGE");
  report = quarn::guard_store(paths_, start + 24 * 3600);
  ASSERT_TRUE(report.restored);
  EXPECT_TRUE(report.restored->text == evening);
  EXPECT_EQ(report.restored->taken, start + 8 * 3600);
  // The morning's document stays in the day's copy.
  EXPECT_TRUE(read(paths_.copies + "/document-2026-12-13.json") == morning);
}

// When a step of the start's own fails, the page must not open the store, and the user's files are
// exactly as they were found: whatever the start had moved is back.
TEST_F(Store, AStartThatCannotMakeTheStoreSafeChangesNothing) {
  using Step = quarn::StepFailure::Step;
  const std::time_t now = local_noon(2026, 12, 13);
  const std::string good = sample_document(20), newer = sample_document(21);
  const std::string store = fs::relative(paths_.store, root_).string();
  struct Case {
    const char* name;
    std::function<void()> prepare;  // as root, after the files are given to the user
    std::optional<rlim_t> file_limit;
    Step step;
    int error;
    std::string path;  // below the data folder; a folder named after the time ends in "/"
  };
  const auto damaged_store = [&] {
    make_store({{KEY, newer}});
    damage(0, "GARBAGE");
    put_copy("document.json", good, now - 3600);
  };
  const Case cases[] = {
      {"a file in the place of the folder for damaged files",
       [&] {
         damaged_store();
         write(root_ / "damaged", "mine");
       },
       std::nullopt, Step::MakeFolder, ENOTDIR, "damaged"},
      {"the folder for damaged files not the user's",
       [&] {
         damaged_store();
         fs::create_directories(root_ / "damaged");
       },
       std::nullopt, Step::MakeFolder, EACCES, "damaged/"},
      // The snapshot is as large as the store, which is larger than any text in it: without room
      // for a damaged text there is none for the snapshot either, and the store is not read at all.
      {"no room to read the store with a damaged text",
       [&] {
         make_store({{KEY, "{\"v\":2," + std::string(5000, ' ')}});
         put_copy("document.json", good, now - 3600);
       },
       4096, Step::WriteFile, EFBIG, "store-check.tmp/store"},
      {"a damaged copy that cannot be moved, after the store was moved",
       [&] {
         damaged_store();
         put_copy("document-2026-12-12.json", "{\"v\":", now - 7200);
         chmod(paths_.copies.c_str(), 0500);
       },
       std::nullopt, Step::MoveFile, EACCES, "saved-documents/document-2026-12-12.json"},
      {"a copy that cannot be read",
       [&] {
         damaged_store();
         chmod((paths_.copies + "/document.json").c_str(), 0);
       },
       std::nullopt, Step::ReadCopy, EACCES, "saved-documents/document.json"},
      {"a copy that cannot be read beside a sound store",
       [&] {
         make_store({{KEY, newer}});
         put_copy("document.json", good, now - 3600);
         chmod((paths_.copies + "/document.json").c_str(), 0);
       },
       std::nullopt, Step::ReadCopy, EACCES, "saved-documents/document.json"},
      {"a copies folder that cannot be listed",
       [&] {
         damaged_store();
         chmod(paths_.copies.c_str(), 0300);
       },
       std::nullopt, Step::ReadFolder, EACCES, "saved-documents"},
      {"a damaged store that cannot be moved",
       [&] {
         damaged_store();
         chmod(fs::path(paths_.store).parent_path().c_str(), 0500);
       },
       std::nullopt, Step::MoveFile, EACCES, store},
  };
  for (const auto& c : cases) {
    reset_folder();
    c.prepare();
    give_away(root_);
    // What is not the user's stays root's: the folder for damaged files of the second row.
    if (geteuid() == 0 && fs::exists(root_ / "damaged") && fs::is_directory(root_ / "damaged"))
      lchown((root_ / "damaged").c_str(), 0, 0);
    if (geteuid() != 0 && fs::is_directory(root_ / "damaged")) chmod((root_ / "damaged").c_str(), 0500);
    const auto before = tree(root_);
    const std::string out = in_child(
        [this, now] {
          const auto report = quarn::guard_store(paths_, now);
          if (!report.refused) return std::string("not refused");
          const bool quiet = !report.restored && report.aside.empty() && !quarn::start_notice(report);
          return std::to_string(static_cast<int>(report.refused->step)) + " " + std::to_string(report.refused->error) +
                 " " + report.refused->path + (quiet ? "" : " <told>");
        },
        true, c.file_limit);
    const std::string want_prefix =
        std::to_string(static_cast<int>(c.step)) + " " + std::to_string(c.error) + " " + root_.string() + "/" + c.path;
    EXPECT_EQ(out.substr(0, want_prefix.size()), want_prefix) << c.name << ": " << out;
    EXPECT_EQ(out.find("<told>"), std::string::npos) << c.name << ": a refused start reports what it did";
    for (const auto& folder : {root_.string(), paths_.copies, fs::path(paths_.store).parent_path().string()})
      chmod(folder.c_str(), 0700);
    if (fs::exists(paths_.copies + "/document.json")) chmod((paths_.copies + "/document.json").c_str(), 0600);
    EXPECT_TRUE(tree(root_) == before) << c.name << ": the refused start changed the folder";
    // With the cause removed, the next start goes on as usual.
    fs::remove_all(root_ / "damaged");
    const auto next = quarn::guard_store(paths_, now + 60);
    EXPECT_FALSE(next.refused) << c.name << ": " << next.refused->log();
  }
}

// The disk itself refusing: full or read-only. Mounted in a mount namespace of the child's own,
// which needs root (or the right to make one); skipped where that is not allowed.
TEST_F(Store, TheGuardOnAFullOrReadOnlyDisk) {
  using Step = quarn::StepFailure::Step;
  const std::time_t now = local_noon(2026, 12, 13);
  const std::string good = sample_document(20), newer = sample_document(21), big = sample_document(200);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string mount;  // below the data folder; "" for the data folder itself, bound read-only
    bool read_only;     // else a tmpfs with room for 4 KiB
    bool keep;          // keep_copy instead of a start
    Step step;
    int error;
    std::string path;  // below the data folder; a folder named after the time ends in "/"
  };
  const auto damaged_text = [&] {
    make_store({{KEY, "{\"v\":2," + std::string(20000, ' ')}});
    put_copy("document.json", good, now - 3600);
  };
  const Case cases[] = {
      {"a damaged text, no room where it is to be kept", damaged_text, "damaged", false, false, Step::WriteFile, ENOSPC,
       "damaged/"},
      {"a damaged text, the folder for damaged files read-only", damaged_text, "damaged", true, false, Step::MakeFolder,
       EROFS, "damaged/"},
      {"a damaged store, the data folder read-only",
       [&] {
         make_store({{KEY, newer}});
         damage(0, "GARBAGE");
       },
       "", true, false, Step::MakeFolder, EROFS, "store-check.tmp"},
      {"a copy with no room for it",
       [&] {
         make_store({{KEY, newer}});
       },
       "saved-documents", false, true, Step::WriteFile, ENOSPC, "saved-documents/document.json"},
      {"a copy in a read-only folder",
       [&] {
         make_store({{KEY, newer}});
       },
       "saved-documents", true, true, Step::WriteFile, EROFS, "saved-documents/document.json"},
  };
  for (const auto& c : cases) {
    reset_folder();
    c.prepare();
    fs::create_directories(root_ / c.mount);
    const auto before = tree(root_);
    const std::string out = in_child(
        [&] {
          const std::string point = (root_ / c.mount).string();
          if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("<no mount>");
          const bool mounted =
              c.mount.empty()
                  ? mount(point.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                        mount(nullptr, point.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0
                  : mount("tmpfs", point.c_str(), "tmpfs", c.read_only ? MS_RDONLY : 0, "size=4k,mode=0700") == 0;
          if (!mounted) return std::string("<no mount>");
          std::optional<quarn::StepFailure> failure;
          bool told = false;
          if (c.keep) {
            failure = quarn::keep_copy(paths_, big, now);
          } else {
            const auto report = quarn::guard_store(paths_, now);
            failure = report.refused;
            told = report.restored || !report.aside.empty() || quarn::start_notice(report);
          }
          if (!failure) return std::string("no failure");
          // What the child's own mount holds afterwards: nothing may be left behind there either.
          const bool left = !tree(point).empty() && !c.mount.empty() && c.mount != "saved-documents";
          return std::to_string(static_cast<int>(failure->step)) + " " + std::to_string(failure->error) + " " +
                 failure->path + (told ? " <told>" : "") + (left ? " <left>" : "");
        },
        false);
    if (out == "<no mount>") GTEST_SKIP() << "no mount namespace here";
    const std::string want =
        std::to_string(static_cast<int>(c.step)) + " " + std::to_string(c.error) + " " + root_.string() + "/" + c.path;
    EXPECT_EQ(out.substr(0, want.size()), want) << c.name << ": " << out;
    EXPECT_EQ(out.find("<told>"), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(out.find("<left>"), std::string::npos) << c.name << ": " << out;
    EXPECT_TRUE(tree(root_) == before) << c.name;
  }
}

TEST_F(Store, RoomAskedForGrowsWithTheStore) {
  auto check = quarn::check_room(paths_);
  EXPECT_TRUE(check.ok());
  EXPECT_EQ(check.needed, quarn::MIN_FREE);
  make_store({{KEY, sample_document(16000)}});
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
