// A tiny application of the web-view runtime for the desktop tests: one window with its own page
// that exercises the command bridge, the initialisation script, the navigation hook and local
// storage, and reports what it saw as "RESULT <json>" lines on standard output.
//   wv-bridge-probe          the bridge page
//   wv-bridge-probe --slow   a start page whose answer takes 30 s, to see the window before any paint
//   wv-bridge-probe --download  a page that downloads a small file through a link, as the backup does
//   wv-bridge-probe --forward-to <address>  a red start page that forwards to <address> at once, in a
//                            web view that is revealed after the forwarding; "stalls.html" is a green
//                            page whose load does not finish for 30 s (an image of it takes that long)

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "runtime/app.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/opener.hpp"
#include "runtime/window.hpp"

namespace {

constexpr const char* PAGE = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title>
<style>body{background:#2a6;color:#fff;font:20px sans-serif}</style></head>
<body><h1>Bridge probe</h1><iframe id="f" srcdoc="<p>frame</p>"></iframe><iframe src="frame.html"></iframe>
<script>
(async () => {
  const r = {};
  const q = window.__QUARN__;
  const settle = (p) => p.then((v) => ({ ok: v }),
      (e) => ({ err: typeof e === 'string' ? e : String(e && e.message), type: typeof e }));
  r.initRan = window.__initRan;
  r.initSawBridge = window.__initSawBridge;
  r.apiKeys = q ? Object.getOwnPropertyNames(q) : null;
  r.apiSource = q ? String(q.invoke) : '';
  r.echo = await settle(q.invoke('echo', { x: 1, s: 'ä€' }));
  r.noArgs = await settle(q.invoke('echo'));
  r.fail = await settle(q.invoke('fail', {}));
  r.unknown = await settle(q.invoke('nope', {}));
  r.noPlugin = await settle(q.invoke('plugin:nothing|x', {}));
  r.pluginUnknownCommand = await settle(q.invoke('plugin:opener|nope', {}));
  r.openerBadArgs = await settle(q.invoke('plugin:opener|open_url', { url: 5 }));
  r.refused = await settle(q.invoke('forbidden', {}));
  r.slow = await settle(q.invoke('slow', {}));
  r.origin = await settle(q.invoke('origin', {}));
  r.noKey = await settle(window.webkit.messageHandlers.quarnInvoke.postMessage(
      JSON.stringify({ k: 'guess', c: 'echo', a: {}, u: location.href })));
  const frame = document.getElementById('f').contentWindow;
  r.frameInitRan = frame.__initRan === undefined ? 'absent' : frame.__initRan;
  r.frameHasApi = 'own:' + Object.prototype.hasOwnProperty.call(frame, '__QUARN__');
  r.frameNoKey = await settle(frame.webkit.messageHandlers.quarnInvoke.postMessage(
      JSON.stringify({ k: '', c: 'echo', a: {}, u: location.href })));
  r.navigations = (await settle(q.invoke('navigations', {}))).ok;
  r.storedBefore = localStorage.getItem('probe');
  localStorage.setItem('probe', 'persisted');
  await q.invoke('report', r);
  location.href = 'https://blocked.example/path?q=1#frag';
  setTimeout(() => q.invoke('report', { stayed: location.href }), 700);
})();
</script></body></html>
)HTML";

// A click on the one big button saves a blob through a link with a download attribute, the way the
// application's backup does.
constexpr const char* DOWNLOAD_PAGE = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>download</title>
<style>html,body{margin:0;height:100%}button{width:100%;height:100%;font-size:40px}</style></head>
<body><button id="b">save</button>
<script>
document.getElementById('b').addEventListener('click', () => {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob(['{"saved": "ä"}'], { type: 'application/json' }));
  a.download = 'probe backup.json';
  document.body.appendChild(a);
  a.click();
  a.remove();
});
</script></body></html>
)HTML";

// Every address the navigation hook was asked about, in order (main thread only).
std::vector<std::string> navigations;

void report(const nlohmann::json& value) {
  std::printf("RESULT %s\n", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool slow = mode == "--slow";
  const bool download = mode == "--download";
  const std::string forward_to = mode == "--forward-to" && argc > 2 ? argv[2] : "";
  wv::Builder builder;
  builder.plugin(wv::opener_plugin());
  builder.invoke_handler([](wv::Invoke& call) {
    if (call.command == "echo") {
      call.reply.resolve(call.args);
    } else if (call.command == "fail") {
      call.reply.reject("boom: ärger");
    } else if (call.command == "slow") {
      wv::spawn_blocking([reply = call.reply] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reply.resolve("from a worker");
      });
    } else if (call.command == "origin") {
      call.reply.resolve({{"local", call.origin.local}, {"url", call.origin.url}, {"label", call.window_label}});
    } else if (call.command == "navigations") {
      call.reply.resolve(navigations);
    } else if (call.command == "report") {
      report(call.args);
      call.reply.resolve(nullptr);
    } else {
      return false;
    }
    return true;
  });
  builder.setup([slow, download, forward = !forward_to.empty()](wv::App& app) {
    wv::WebviewWindowBuilder window(app, "main",
                                    slow       ? "slow.html"
                                    : download ? "download.html"
                                    : forward  ? "forward.html"
                                               : "index.html");
    window.title(app.context().name).inner_size(800, 600).background_color({0x1C, 0x1C, 0x1E, 0xFF});
    window.reveal_after_forwarding(forward);
    window.initialization_script(
        "window.__initRan = (window.__initRan || 0) + 1;"
        "window.__initSawBridge = !!window.__QUARN__;");
    window.on_navigation([](const wv::Url& url) {
      navigations.push_back(url.serialized);
      if (url.host == "blocked.example") {
        report({{"navigation", url.serialized}, {"scheme", url.scheme}});
        return false;
      }
      return true;
    });
    return window.build();
  });

  wv::Context context;
  context.name = "Bridge Probe";
  context.version = "0.0.1";
  context.identifier = "wv.bridge.probe";
  // The application's names and words: the desktop tests address the probe's page, bridge and save
  // dialog as they do the application's.
  context.origin = {"quarn", "localhost"};
  context.bridge = {"__QUARN__", "quarnInvoke"};
  context.save_dialog = {"Datei speichern", "_Abbrechen", "_Speichern"};
  const std::string forward_page = "<!doctype html><body style='background:#a22'><script>location.replace(" +
                                   nlohmann::json(forward_to).dump() + ")</script>";
  context.assets = [forward_page](std::string_view path) {
    if (path == "/download.html") return wv::AssetResponse{"text/html", DOWNLOAD_PAGE};
    if (path == "/forward.html") return wv::AssetResponse{"text/html", forward_page};
    if (path == "/stalls.html")
      return wv::AssetResponse{"text/html", "<!doctype html><body style='background:#2a6'><img src='slow.html'>"};
    if (path == "/frame.html") return wv::AssetResponse{"text/html", "<!doctype html><p>a frame</p>"};
    if (path == "/slow.html") {
      std::this_thread::sleep_for(std::chrono::seconds(30));
      return wv::AssetResponse{"text/html", "<!doctype html><body style='background:#fff'>late</body>"};
    }
    return wv::AssetResponse{"text/html", PAGE};
  };
  context.access_check = [](const wv::Invoke& call) -> std::optional<std::string> {
    if (call.command == "forbidden") return "Command " + call.command + " not allowed by ACL";
    return std::nullopt;
  };
  auto built = builder.build(std::move(context));
  if (auto* error = std::get_if<wv::BuildError>(&built)) {
    std::fprintf(stderr, "probe: %s\n", error->text.c_str());
    return 1;
  }
  std::get<wv::App>(built).run();
}
