// A file the user saves reaches the disk whole or not at all, and a file it replaces keeps its bytes
// until then: on a full disk, in a folder the user may not write, in a folder that is gone or has a
// file in its place.
#include "runtime/whole_file.hpp"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>

#include "store_fixture.hpp"

namespace {

using store_fixture::in_child;
using store_fixture::read;
using store_fixture::tree;
namespace fs = std::filesystem;

class WholeFile : public store_fixture::Folder {
 protected:
  void TearDown() override {
    // A test that took the write right away gives it back, so that the folder can go.
    std::error_code ignored;
    fs::permissions(root_ / "folder", fs::perms::owner_all, ignored);
    Folder::TearDown();
  }
};

TEST_F(WholeFile, WholeOrNotAtAllAndTheOldFileKeptUntilThen) {
  const std::string old_bytes = "{\"old\": true}";
  const std::string new_bytes = std::string(64 << 10, 'x');
  enum class Fault { None, NoFolder, InTheWay, NoRights, FullDisk };
  struct Case {
    const char* name;
    bool existing;  // a file of that name is there before
    Fault fault;
    int error;
    const std::string* left;  // what the file holds afterwards; null: there is none
  };
  const std::vector<Case> cases = {
      {"a new file", false, Fault::None, 0, &new_bytes},
      {"an older file replaced", true, Fault::None, 0, &new_bytes},
      {"the folder is gone", false, Fault::NoFolder, ENOENT, nullptr},
      {"a file in place of the folder", false, Fault::InTheWay, ENOTDIR, nullptr},
      {"a folder the user may not write, with an older file", true, Fault::NoRights, EACCES, &old_bytes},
      {"a full disk, with an older file", true, Fault::FullDisk, ENOSPC, &old_bytes},
      {"a full disk", false, Fault::FullDisk, ENOSPC, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / "folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = (c.fault == Fault::NoFolder   ? root_ / "gone"
                           : c.fault == Fault::InTheWay ? root_ / "blocked"
                                                        : folder) /
                          "Quarn Fit Daten.json";
    const auto prepare = [&] {
      if (c.fault == Fault::InTheWay) store_fixture::write(root_ / "blocked", old_bytes);
      if (c.existing) store_fixture::write(file, old_bytes);
      if (c.fault == Fault::NoRights)
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    std::string out;
    if (c.fault == Fault::FullDisk) {
      // A small disk of the child's own, in a mount namespace; the older file is written onto it.
      out = in_child(
          [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
              return std::string("<no mount>");
            prepare();
            const int error = wv::write_whole_file(file.string(), new_bytes);
            const auto left = tree(folder);
            const std::string holds = fs::exists(file) ? read(file) : "<none>";
            return std::to_string(error) + " " + std::to_string(left.size()) + " " + holds;
          },
          false);
      if (out == "<no mount>") GTEST_SKIP() << "no mount namespace here";
    } else {
      prepare();
      out = in_child(
          [&] {
            const int error = wv::write_whole_file(file.string(), new_bytes);
            const auto left = tree(folder);
            const std::string holds = fs::exists(file) ? read(file) : "<none>";
            return std::to_string(error) + " " + std::to_string(left.size()) + " " + holds;
          },
          c.fault == Fault::NoRights);
    }
    // Nothing but the file itself in its folder: no temporary file stays behind.
    const bool there = c.left != nullptr;
    EXPECT_EQ(out, std::to_string(c.error) + " " + (there ? "1" : "0") + " " + (c.left ? *c.left : "<none>"));
  }
}

}  // namespace
