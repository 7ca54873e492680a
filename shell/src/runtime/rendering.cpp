#include "runtime/rendering.hpp"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace wv {
namespace {

// Mesa's reading of a boolean variable: these words are true, everything else is not.
bool mesa_true(const char* value) {
  if (!value) return false;
  for (const char* word : {"1", "true", "t", "yes", "y"})
    if (strcasecmp(value, word) == 0) return true;
  return false;
}

bool has_gpu_device(const std::string& dri_dir) {
  DIR* dir = opendir(dri_dir.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool only_software_gl(const std::string& dri_dir) {
  return mesa_true(std::getenv("LIBGL_ALWAYS_SOFTWARE")) || !has_gpu_device(dri_dir);
}

}  // namespace wv
