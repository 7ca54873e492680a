// Start-up: assembles the application from the web-view runtime and the application's own parts,
// builds the application context on a thread with a large stack, and hands the main thread to the
// event loop.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/assets.hpp"
#include "app/context.hpp"
#include "app/init_script.hpp"
#include "app/navigation_policy.hpp"
#include "app/page_bridge.hpp"
#include "app/save_dialog.hpp"
#include "app/semver.hpp"
#include "app/task_runtime.hpp"
#include "command_wiring.hpp"
#include "data_safety.hpp"
#include "runtime/app.hpp"
#include "runtime/opener.hpp"
#include "runtime/window.hpp"

namespace {

constexpr std::size_t CONTEXT_STACK = 8 * 1024 * 1024;

// Lives until the process ends: the window's handlers and the page's commands reach it.
quarn::DataSafety& data_safety = *new quarn::DataSafety();

[[noreturn]] void fail(const std::string& message, const std::optional<wv::BuildError>& cause = std::nullopt) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (cause) {
    quarn::tell_start_failure(*cause);
  } else {
    quarn::tell_start_failure(message);
  }
  std::_Exit(1);
}

// The answer as the runtime takes it: the body stays in the cache, which lives as long as the process.
wv::AssetResponse runtime_answer(const quarn::AssetResponse& answer) {
  return wv::AssetResponse{std::string(answer.content_type), {}, answer.status, answer.body};
}

// The runtime knows nothing of the application: this turns the application's context into the
// runtime's. The assets stay in the executable's read-only data; each entry is decompressed on its
// first request and kept from then on.
wv::Context runtime_context(quarn::AppContext app, const quarn::Acl& acl) {
  wv::Context ctx;
  *acl = std::move(app.access_table.resolved);
  ctx.access_check = quarn::access_check(acl);
  ctx.name = app.package_info.name;
  ctx.version = quarn::to_string(app.package_info.version);
  ctx.identifier = app.config.identifier;
  ctx.origin = {std::string(quarn::APP_SCHEME), std::string(quarn::APP_HOST)};
  ctx.bridge = {std::string(quarn::BRIDGE_GLOBAL), std::string(quarn::BRIDGE_HANDLER)};
  ctx.save_dialog = {std::string(quarn::SAVE_DIALOG_TITLE), std::string(quarn::SAVE_DIALOG_CANCEL),
                     std::string(quarn::SAVE_DIALOG_SAVE)};
  auto assets = std::make_shared<quarn::AssetCache>(*app.assets);
  ctx.assets = [assets](std::string_view path) { return runtime_answer(assets->serve(path)); };
  ctx.ready_assets = [assets](std::string_view path) -> std::optional<wv::AssetResponse> {
    if (const auto answer = assets->serve_decoded(path)) return runtime_answer(*answer);
    return std::nullopt;
  };
  if (app.default_window_icon) {
    auto& icon = *app.default_window_icon;
    ctx.default_window_icon =
        wv::Icon{static_cast<int>(icon.width), static_cast<int>(icon.height), std::move(icon.rgba)};
  }
  return ctx;
}

std::optional<std::string> setup_main_window(wv::App& app) {
  const std::string title = app.context().name;
  wv::WebviewWindowBuilder window(app, "main", "index.html");
  window.title(title)
      .inner_size(1440, 900)
      .min_inner_size(960, 600)
      .maximized(true)
      .background_color({0x1C, 0x1C, 0x1E, 0xFF})
      .prefer_dark_theme(true)
      .content_languages({"de-DE", "de"})
      .initialization_script(std::string(quarn::init_script()))
      .on_navigation([](const wv::Url& url) {
        return quarn::navigation_policy({url.scheme, url.host, url.serialized}, wv::open_url);
      })
      // index.html forwards to the application page at once: drawing it would only delay that page.
      .reveal_after_forwarding(true);
  if (auto refused = data_safety.attach(app, window)) return refused;
  if (auto error = window.build()) {
    quarn::tell_start_failure(*error);
    return error;
  }
  return std::nullopt;
}

struct ContextJob {
  std::optional<quarn::EmbeddedAssets> assets;
  std::optional<quarn::AppContext> context;
};

// Runs `build_app_context` on its own thread with an 8 MiB stack and waits for it.
quarn::AppContext build_context_on_large_stack(quarn::EmbeddedAssets assets) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, CONTEXT_STACK);
  ContextJob job;
  job.assets.emplace(std::move(assets));
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
          pthread_setname_np(pthread_self(), "app-context");
          auto* job = static_cast<ContextJob*>(data);
          job->context.emplace(quarn::build_app_context(std::move(*job->assets)));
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
  const quarn::Acl acl = std::make_shared<quarn::ResolvedTable>();
  static quarn::TaskRuntime& commands = *new quarn::TaskRuntime();  // lives until the process ends
  builder.plugin(wv::opener_plugin(quarn::url_scope(acl)));
  builder.invoke_handler([handler = quarn::command_handler(commands)](wv::Invoke& call) {
    return data_safety.handle_command(call) || handler(call);
  });
  builder.setup(setup_main_window);

  quarn::AppContext context = build_context_on_large_stack(quarn::embedded_bundle());
  auto built = builder.build(runtime_context(std::move(context), acl));
  if (auto* error = std::get_if<wv::BuildError>(&built))
    fail("Quarn App konnte nicht gestartet werden: " + error->text, *error);
  std::get<wv::App>(built).run();
}
