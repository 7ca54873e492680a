// A small application of the web-view runtime with the application's own access table and command
// handler wired as in the executable, for the desktop tests: its page calls commands the table
// admits and refuses and reports the answers as "RESULT <json>" lines on standard output. With an
// address as argument it then opens that (remote) page, which reports through a navigation to
// https://report.example/?<json>; that page learns the run's key from the probe, which the
// application itself never gives away.

#include <cstdio>
#include <string>
#include <variant>

#include "app/navigation_policy.hpp"
#include "app/page_bridge.hpp"
#include "command_wiring.hpp"
#include "runtime/app.hpp"
#include "runtime/app_state.hpp"
#include "runtime/opener.hpp"
#include "runtime/url.hpp"
#include "runtime/window.hpp"

namespace {

constexpr const char* PAGE = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>acl</title></head>
<body style="background:#246;color:#fff"><h1>ACL probe</h1>
<script>
(async () => {
  const q = window.__QUARN__;
  const settle = (p) => p.then((v) => ({ ok: v }),
      (e) => ({ err: typeof e === 'string' ? e : String(e && e.message), type: typeof e }));
  const calls = {
    title: ['plugin:window|title', {}],
    innerSize: ['plugin:window|inner_size', {}],
    maximized: ['plugin:window|is_maximized', {}],
    scale: ['plugin:window|scale_factor', {}],
    windows: ['plugin:window|get_all_windows', {}],
    otherWindow: ['plugin:window|title', { label: 'other' }],
    notCarriedOut: ['plugin:window|activity_name', {}],
    close: ['plugin:window|close', {}],
    setTitle: ['plugin:window|set_title', { value: 'x' }],
    createWebview: ['plugin:webview|create_webview_window', {}],
    openPath: ['plugin:opener|open_path', { path: '/' }],
    noPlugin: ['plugin:nothing|x', {}],
    noBar: ['plugin:window', {}],
    wrongCase: ['plugin:window|Title', {}],
    tray: ['plugin:tray|new', {}],
    event: ['plugin:event|listen', {}],
    appName: ['plugin:app|name', {}],
    appVersion: ['plugin:app|version', {}],
    appIdentifier: ['plugin:app|identifier', {}],
    openFtp: ['plugin:opener|open_url', { url: 'ftp://example.org/file' }],
    openFile: ['plugin:opener|open_url', { url: 'file:///etc/hostname' }],
    openUpper: ['plugin:opener|open_url', { url: 'HTTPS://example.org/' }],
    openHttps: ['plugin:opener|open_url', { url: 'https://example.org/a?b=1' }],
    openMailto: ['plugin:opener|open_url', { url: 'mailto:someone@example.org' }],
    revealMissing: ['plugin:opener|reveal_item_in_dir', { path: '/no/such/item' }],
    fetchNoArgs: ['fz_fetch', {}],
    fetchOutside: ['fz_fetch', { url: 'https://evil.example/api/x', method: 'GET' }],
    fetchWrongCase: ['FZ_FETCH', {}],
    unknown: ['nope', {}],
  };
  const r = {};
  for (const [name, [command, args]] of Object.entries(calls)) r[name] = await settle(q.invoke(command, args));
  await q.invoke('report', r);
  if (window.__remote) location.href = window.__remote;
})();
</script></body></html>
)HTML";

void report(const nlohmann::json& value) {
  std::printf("RESULT %s\n", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string remote = argc > 1 ? argv[1] : "";
  static quarn::TaskRuntime& commands = *new quarn::TaskRuntime();
  const quarn::Acl acl = std::make_shared<quarn::ResolvedTable>(quarn::build_access_table().resolved);

  wv::Builder builder;
  builder.plugin(wv::opener_plugin(quarn::url_scope(acl)));
  // The probe's own "report" command, then the application's handler.
  auto application = quarn::command_handler(commands);
  builder.invoke_handler([application](wv::Invoke& call) {
    if (call.command != "report") return application(call);
    report(call.args);
    call.reply.resolve(nullptr);
    return true;
  });
  builder.setup([remote](wv::App& app) {
    wv::WebviewWindowBuilder window(app, "main", "index.html");
    window.title(app.context().name).inner_size(800, 600);
    if (!remote.empty()) {
      // After the local page has reported, the window goes on to the remote page. The remote page gets
      // no invoke function; it is handed the run's key (in the address's fragment, which never reaches
      // its server) to show that the access table still refuses a foreign document that has the key.
      window.initialization_script("window.__remote = " + nlohmann::json(remote + "#" + app.state().key).dump() + ";");
    }
    window.on_navigation([](const wv::Url& url) {
      if (url.host == "report.example") {
        const auto query = url.serialized.find('?');
        report({{"remoteReport", query == std::string::npos ? "" : url.serialized.substr(query + 1)}});
        return false;
      }
      return true;
    });
    return window.build();
  });

  wv::Context context;
  context.name = "ACL Probe";
  context.version = "0.0.2";
  context.identifier = "wv.acl.probe";
  context.origin = {std::string(quarn::APP_SCHEME), std::string(quarn::APP_HOST)};
  context.bridge = {std::string(quarn::BRIDGE_GLOBAL), std::string(quarn::BRIDGE_HANDLER)};
  context.assets = [](std::string_view) { return wv::AssetResponse{"text/html", PAGE}; };
  context.access_check = quarn::access_check(acl);
  auto built = builder.build(std::move(context));
  if (auto* error = std::get_if<wv::BuildError>(&built)) {
    std::fprintf(stderr, "probe: %s\n", error->text.c_str());
    return 1;
  }
  std::get<wv::App>(built).run();
}
