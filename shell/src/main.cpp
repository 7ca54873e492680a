// Start-up: assembles the application from the web-view runtime and the application's own parts,
// builds the application context on a thread with a large stack, and hands the main thread to the
// event loop.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "runtime/app.hpp"
#include "runtime/opener.hpp"
#include "runtime/window.hpp"

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Stand-in for the embedded bundle while it is being built: serves the bundle folder beside the
// executable.
std::string exe_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

wv::Context build_app_context() {
  wv::Context ctx;
  ctx.name = "Quarn Fit";
  ctx.version = "1.0.0";
  ctx.identifier = "de.hollbrand.quarnfit";
  const std::string root = exe_dir() + "/bundle";
  ctx.assets = [root](std::string_view path) {
    std::string p(path);
    if (p.empty() || p.back() == '/') p += "index.html";
    if (p.find("..") != std::string::npos) p = "/index.html";
    std::ifstream in(root + p, std::ios::binary);
    if (!in) in.open(root + "/index.html", std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    const bool html = p.size() >= 5 && p.compare(p.size() - 5, 5, ".html") == 0;
    return wv::AssetResponse{html ? "text/html" : "application/octet-stream", body.str()};
  };
  return ctx;
}

bool allowed_in_window(const wv::Url& url) {
  if (url.scheme == "blob" || url.scheme == "data" || url.scheme == "asset" || url.scheme == "about" ||
      url.scheme == wv::kAppScheme)
    return true;
  if (!url.host) return true;
  const std::string& host = *url.host;
  if (host == "localhost" || (host.size() > 9 && host.compare(host.size() - 10, 10, ".localhost") == 0)) return true;
  if (url.scheme == "http" || url.scheme == "https") {
    (void)wv::open_url(url.serialized);
    return false;
  }
  return true;
}

std::optional<std::string> setup_main_window(wv::App& app) {
  const std::string title = app.context().name;
  return wv::WebviewWindowBuilder(app, "main", "index.html")
      .title(title)
      .inner_size(1440, 900)
      .min_inner_size(960, 600)
      .maximized(true)
      .background_color({0x1C, 0x1C, 0x1E, 0xFF})
      .on_navigation(allowed_in_window)
      .build();
}

struct ContextJob {
  std::optional<wv::Context> context;
};

// Runs `build_app_context` on its own thread with an 8 MiB stack and waits for it.
wv::Context build_context_on_large_stack() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  ContextJob job;
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
          pthread_setname_np(pthread_self(), "app-context");
          static_cast<ContextJob*>(data)->context = build_app_context();
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    fail("unable to create thread with 8MiB stack: Os { code: " + std::to_string(rc) + ", message: \"" +
         std::strerror(rc) + "\" }");
  }
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace

int main() {
  wv::Builder builder;
  builder.plugin(wv::opener_plugin());
  builder.invoke_handler([](wv::Invoke&) { return false; });
  builder.setup(setup_main_window);

  wv::Context context = build_context_on_large_stack();
  auto built = builder.build(std::move(context));
  if (auto* error = std::get_if<std::string>(&built)) fail("Quarn App konnte nicht gestartet werden: " + *error);
  std::get<wv::App>(built).run();
}
