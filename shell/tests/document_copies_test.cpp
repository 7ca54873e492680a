// The copies of good documents: which one is the newest good copy, which are damaged, how long
// each is kept, and that a bad day never leaves the folder without the document before it.
#include "app/document_copies.hpp"

#include <gtest/gtest.h>

#include "app/storage_guard.hpp"
#include "store_fixture.hpp"

using namespace store_fixture;

namespace {

constexpr std::time_t DAY = 24 * 60 * 60;

}  // namespace

TEST_F(Store, ADamagedCopyIsPassedOver) {
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"diary\":{},\"a\":1}", 100));
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"diary\":{},\"a\":2}", 200));
  write(paths_.copies + "/document.json", "{\"a\":");
  const auto copy = quarn::scan_copies(paths_).newest_good;
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->text, "{\"diary\":{},\"a\":1}");
}

TEST_F(Store, TheNewestGoodCopyAndTheDamagedOnes) {
  const std::time_t t = local_noon(2026, 12, 13);
  struct File {
    std::string name;
    std::string text;  // "<folder>" for a folder in its place
    std::time_t when;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::string newest;  // "" for none
    std::vector<std::string> damaged;
  };
  const Case cases[] = {
      {"no folder", {}, "", {}},
      {"the newest copy and a day copy",
       {{"document.json", "{\"diary\":{},\"n\":1}", t},
        {"document-2026-12-12.json", "{\"diary\":{},\"n\":0}", t - DAY}},
       "document.json",
       {}},
      {"the newest copy cut off",
       {{"document.json", "{\"n\":", t}, {"document-2026-12-12.json", "{\"diary\":{},\"n\":0}", t - DAY}},
       "document-2026-12-12.json",
       {"document.json"}},
      {"an empty copy and a folder in a copy's place",
       {{"document.json", "", t},
        {"document-2026-12-11.json", "<folder>", t},
        {"document-2026-12-10.json", "{\"diary\":{}}", t - 3 * DAY}},
       "document-2026-12-10.json",
       {"document-2026-12-11.json", "document.json"}},
      {"an old generation with a later time than a day copy",
       {{"document-1.json", "{\"diary\":{},\"g\":1}", t - DAY},
        {"document-2026-12-10.json", "{\"diary\":{},\"d\":1}", t - 3 * DAY}},
       "document-2026-12-10.json",
       {}},
      {"every copy damaged",
       {{"document.json", "{", t}, {"document-2.json", "\xFF", t}, {"document-2026-12-13.json", "nul", t}},
       "",
       {"document-2.json", "document-2026-12-13.json", "document.json"}},
      {"other files are no copies",
       {{"notes.txt", "x", t},
        {"document.json.tmp", "{", t},
        {"document-2026-13-45.json", "{", t},
        {"document-3.json", "{", t}},
       "",
       {}},
  };
  for (const auto& c : cases) {
    reset_folder();
    for (const auto& file : c.files) {
      if (file.text == "<folder>") {
        fs::create_directories(paths_.copies + "/" + file.name);
      } else {
        put_copy(file.name, file.text, file.when);
      }
    }
    const auto scan = quarn::scan_copies(paths_);
    EXPECT_FALSE(scan.unreadable) << c.name << ": " << scan.unreadable->log();
    EXPECT_EQ(scan.newest_good ? fs::path(scan.newest_good->path).filename().string() : "", c.newest) << c.name;
    std::vector<std::string> damaged;
    for (const auto& path : scan.damaged) damaged.push_back(fs::path(path).filename().string());
    EXPECT_EQ(damaged, c.damaged) << c.name;
  }
}

TEST_F(Store, CopiesAreRemovedByAgeOnly) {
  const std::time_t now = local_noon(2026, 12, 13);
  struct Case {
    const char* name;
    std::time_t modified;
    bool kept;
  };
  const Case cases[] = {
      {"document.json", now - 90 * DAY, true},
      {"document-2026-12-06.json", now - 7 * DAY, true},
      {"document-2026-12-05.json", now - 8 * DAY, false},
      // A day copy's age is its date, whatever its time says.
      {"document-2026-12-04.json", now, false},
      {"document-2026-12-12.json", now - 30 * DAY, true},
      {"document-1.json", now - 7 * DAY + 60, true},
      {"document-2.json", now - 7 * DAY - 60, false},
      {"notes.txt", now - 90 * DAY, true},
  };
  for (const auto& c : cases) put_copy(c.name, "{\"diary\":{},\"old\":true}", c.modified);
  ASSERT_FALSE(quarn::keep_copy(paths_, "{\"diary\":{},\"new\":true}", now));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(paths_.copies + "/" + c.name), c.kept) << c.name;
  EXPECT_EQ(read(paths_.copies + "/document-2026-12-13.json"), "{\"diary\":{},\"new\":true}");
}

// Three years of entries, then a reset on day 2 and a new, nearly empty document from then on: every
// start keeps its copy as the program does, and the three years stay in some copy for a week.
TEST_F(Store, ABadDayNeverTakesTheDocumentBeforeItWithin7Days) {
  const std::string years = sample_document(1100), blank = "{\"v\":2,\"profile\":null,\"diary\":{}}";
  const std::time_t day1 = local_noon(2026, 12, 1);
  make_store({{KEY, years}});
  std::time_t last_with_years = 0;
  for (int day = 1; day <= 12; ++day) {
    const std::time_t start = day1 + (day - 1) * DAY;
    const auto report = quarn::guard_store(paths_, start);
    ASSERT_EQ(report.found.health, quarn::Inspection::Health::Sound) << day;
    ASSERT_FALSE(quarn::keep_copy(paths_, report.found.text, start)) << day;
    if (day >= 2) {
      // The reset, then a new set-up stored while the program runs, and kept by its check.
      make_store({{KEY, blank + std::string(day, ' ')}});
      ASSERT_FALSE(quarn::keep_copy(paths_, blank + std::string(day, ' '), start + 3600)) << day;
    }
    bool found = false;
    for (const auto& entry : fs::directory_iterator(paths_.copies)) found = found || read(entry.path()) == years;
    if (found) last_with_years = start;
    if (day <= 2 + quarn::COPY_DAYS) {
      EXPECT_TRUE(found) << "day " << day << ": the three years are gone";
    }
  }
  // And they do go in the end: copies are not kept for ever.
  EXPECT_EQ(last_with_years, day1 + (1 + quarn::COPY_DAYS) * DAY);
  const auto newest = quarn::scan_copies(paths_).newest_good;
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->text, blank + std::string(12, ' '));
}

// A text the page would not take as its document is never kept: as document.json it would take
// the place of the good copy that a damaged store is restored from, and as the day's copy that of
// the day's first document.
TEST_F(Store, ATextThatIsNoDocumentIsNeverKept) {
  const std::time_t day1 = local_noon(2026, 12, 5), day9 = local_noon(2026, 12, 13);
  const std::string good = sample_document(20);
  const char* texts[] = {
      "null",     "[]",          "{}", "{\"v\":2,\"profile\":null}", "{\"diary\":null}", "{\"profile\":5,\"diary\":{}}",
      "\"text\"", "{\"diary\":", ""};
  for (const char* text : texts) {
    reset_folder();
    EXPECT_FALSE(quarn::keep_copy(paths_, text, day9)) << text;
    EXPECT_FALSE(fs::exists(paths_.copies)) << text << ": a folder made for nothing";

    ASSERT_FALSE(quarn::keep_copy(paths_, good, day1));
    const auto kept = tree(paths_.copies);
    // The same day, and a week later when a new day's copy would be written and the first removed.
    for (const std::time_t when : {day1 + 3600, day9}) {
      EXPECT_FALSE(quarn::keep_copy(paths_, text, when)) << text;
      EXPECT_TRUE(tree(paths_.copies) == kept) << text << ": the copies changed";
    }
    const auto newest = quarn::scan_copies(paths_).newest_good;
    ASSERT_TRUE(newest) << text;
    EXPECT_TRUE(newest->text == good) << text;
  }
}

TEST_F(Store, ACopyThatCannotBeKeptSaysWhereAndWhy) {
  const std::time_t now = local_noon(2026, 12, 13);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::optional<rlim_t> file_limit;
    quarn::StepFailure::Step step;
    int error;
    std::string path;  // below the data folder
  };
  const Case cases[] = {
      {"a file in the copy folder's place",
       [&] {
         write(paths_.copies, "mine");
         give_away(root_);
       },
       std::nullopt, quarn::StepFailure::Step::MakeFolder, ENOTDIR, "saved-documents"},
      {"the copy folder read-only",
       [&] {
         fs::create_directories(paths_.copies);
         give_away(root_);
         chmod(paths_.copies.c_str(), 0500);
       },
       std::nullopt, quarn::StepFailure::Step::WriteFile, EACCES, "saved-documents/document.json"},
      {"the data folder not the user's", [&] { chmod(root_.c_str(), 0555); }, std::nullopt,
       quarn::StepFailure::Step::MakeFolder, EACCES, "saved-documents"},
      {"no room for the copy", [&] { give_away(root_); }, 64, quarn::StepFailure::Step::WriteFile, EFBIG,
       "saved-documents/document.json"},
  };
  for (const auto& c : cases) {
    reset_folder();
    c.prepare();
    const auto before = tree(root_);
    const std::string out = in_child(
        [this, now] {
          const auto failure = quarn::keep_copy(paths_, sample_document(3), now);
          return failure ? std::to_string(static_cast<int>(failure->step)) + " " + std::to_string(failure->error) +
                               " " + failure->path
                         : "kept";
        },
        true, c.file_limit);
    EXPECT_EQ(out, std::to_string(static_cast<int>(c.step)) + " " + std::to_string(c.error) + " " + root_.string() +
                       "/" + c.path)
        << c.name;
    EXPECT_TRUE(tree(root_) == before) << c.name << ": a failed copy left something behind";
    chmod(root_.c_str(), 0700);
    chmod(paths_.copies.c_str(), 0700);
  }
}
