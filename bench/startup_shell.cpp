// The measured side of bench/startup: the application's start-up path (context thread, runtime,
// window "main" with the product's settings, embedded bundle with its forwarding start page), with
// one addition for measuring: once the application page has finished loading, it prints "LOADED".
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/assets.hpp"
#include "app/context.hpp"
#include "runtime/app.hpp"
#include "runtime/opener.hpp"
#include "runtime/window.hpp"

namespace {

// Reports the load of the application page, not of the forwarding page before it.
constexpr const char* kLoadProbe = R"JS(
if (location.pathname === "/quarn-fit/index.html")
  addEventListener("load", function () { window.__QUARN__.invoke("bench_loaded", {}); });
)JS";

}  // namespace

int main() {
  wv::Builder builder;
  builder.plugin(wv::opener_plugin());
  builder.invoke_handler([](wv::Invoke& call) {
    if (call.command != "bench_loaded") return false;
    std::printf("LOADED\n");
    std::fflush(stdout);
    call.reply.resolve(nullptr);
    return true;
  });
  builder.setup([](wv::App& app) {
    return wv::WebviewWindowBuilder(app, "main", "index.html")
        .title(app.context().name)
        .inner_size(1440, 900)
        .min_inner_size(960, 600)
        .maximized(true)
        .background_color({0x1C, 0x1C, 0x1E, 0xFF})
        .initialization_script(kLoadProbe)
        .on_navigation([](const wv::Url&) { return true; })
        .build();
  });

  // The context on a thread with an 8 MiB stack, as the application builds it.
  struct Job {
    std::optional<quarn::EmbeddedAssets> assets;
    std::optional<quarn::AppContext> context;
  } job;
  job.assets.emplace(quarn::embedded_bundle());
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->context.emplace(quarn::build_app_context(std::move(*j->assets)));
        return nullptr;
      }, &job) != 0)
    return 1;
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);

  wv::Context ctx;
  ctx.name = job.context->package_info.name;
  ctx.identifier = job.context->config.identifier;
  std::shared_ptr<const quarn::EmbeddedAssets> assets = std::move(job.context->assets);
  ctx.assets = [assets](std::string_view path) {
    auto answer = quarn::serve_asset(*assets, path);
    return wv::AssetResponse{std::move(answer.content_type), std::move(answer.body), answer.status};
  };
  if (auto& icon = job.context->default_window_icon)
    ctx.default_window_icon = wv::Icon{static_cast<int>(icon->width), static_cast<int>(icon->height), std::move(icon->rgba)};
  auto built = builder.build(std::move(ctx));
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "startup-shell: %s\n", error->c_str());
    return 1;
  }
  std::get<wv::App>(built).run();
}
