// The executable's portal exchange: loads the HTTPS client module on first use and hands every
// exchange to it. Only the two places the build puts the module are tried, both found from the
// executable's own path, never from the library search path or the working folder.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

#include "app/portal_module.hpp"

namespace quarn {
namespace {

struct Loaded {
  const PortalModule* module = nullptr;
  std::string error;
};

std::string executable_dir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string dir(path, static_cast<std::size_t>(n));
  return dir.substr(0, dir.rfind('/'));
}

Loaded load() {
  const std::string dir = executable_dir();
  if (dir.empty()) return {nullptr, "HTTPS client unavailable: the executable's own path is unknown"};
  // Beside the executable in the build folder; below the library folder once installed.
  const std::string paths[] = {dir + "/" + PORTAL_MODULE_FILE, dir + "/" QUARN_PORTAL_MODULE_INSTALLED};
  for (const std::string& path : paths) {
    if (access(path.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, std::string("HTTPS client unavailable: ") + dlerror()};
    const auto* module = static_cast<const PortalModule*>(dlsym(handle, PORTAL_MODULE_SYMBOL));
    if (!module || module->version != PORTAL_MODULE_VERSION)
      return {nullptr, "HTTPS client unavailable: " + path + " belongs to another build"};
    return {module, {}};
  }
  return {nullptr, "HTTPS client unavailable: neither " + paths[0] + " nor " + paths[1] + " exists"};
}

}  // namespace

PortalOutcome portal_request(std::string method, std::string url, std::optional<std::string> body,
                             std::optional<PortalHeaders> headers, const PortalOptions& options) {
  static const Loaded loaded = load();  // once, whichever thread asks first
  if (!loaded.module) return loaded.error;
  return loaded.module->request(std::move(method), std::move(url), std::move(body), std::move(headers), options);
}

}  // namespace quarn
