// A preload library for tests and benchmarks that need to look inside the real executable's page
// without changing the executable: started with LD_PRELOAD=libquarn-page-probe.so and
// QUARN_PROBE_SOCKET=<path>, it listens on that Unix socket and
//   - tells every client, as JSON lines, when a web view of the process finished loading a document
//     ({"event":"load-finished","uri":...,"ms":<monotonic ms>}) and when a web process ended under its page
//     ({"event":"web-process-terminated","reason":...,"ms":...}); a new client first gets the events so far;
//   - runs the script of a request line {"id":n,"js":"<function body>"} in the top frame of the web view
//     that loaded last, awaiting a returned promise, and answers {"id":n,"ok":<JSON value>} or
//     {"id":n,"err":"<message>"};
//   - answers {"id":n,"gtk":"texts"} with what the program's own windows show outside the page:
//     {"id":n,"ok":[{"title":...,"texts":[...]}]}, the text of every visible label of every visible
//     top-level window (notices above the page, dialogs);
//   - times every request of a custom URI scheme at the boundary between WebKit and the program's
//     scheme handler, from the call of the handler until the handler hands back its answer
//     ({"event":"scheme-request","uri":...,"ms":<start>,"handler_ms":<duration>,"error":<bool>}). The
//     probe puts itself between the two by defining the WebKit functions that register a scheme and
//     finish a request; the preloaded definitions come first, and they call WebKit's own.
// Everything runs on the process's main loop, so the page sees the probe the way it sees the user.
#include <dlfcn.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <jsc/jsc.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using nlohmann::json;

struct Client {
  GSocketConnection* connection;
  GDataInputStream* in;
  GOutputStream* out;
};

WebKitWebView* g_view = nullptr;  // the web view that finished loading last
std::vector<std::string> g_events;
std::vector<Client*> g_clients;

double monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void drop(Client* client) {
  std::erase(g_clients, client);
  g_io_stream_close(G_IO_STREAM(client->connection), nullptr, nullptr);
  g_object_unref(client->in);
  g_object_unref(client->connection);
  delete client;
}

// Lines are short and the client reads continuously, so a blocking write on the main loop is fine.
bool send_line(Client* client, const std::string& line) {
  const std::string text = line + "\n";
  return g_output_stream_write_all(client->out, text.data(), text.size(), nullptr, nullptr, nullptr);
}

void broadcast(const std::string& line) {
  g_events.push_back(line);
  for (Client* client : std::vector<Client*>(g_clients))
    if (!send_line(client, line)) drop(client);
}

struct Pending {
  Client* client;
  json id;
};

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  json answer{{"id", pending->id}};
  if (!value) {
    answer["err"] = error ? error->message : "unknown error";
    if (error) g_error_free(error);
  } else {
    json ok = nullptr;
    if (!jsc_value_is_undefined(value)) {
      char* text = jsc_value_to_json(value, 0);
      if (text) ok = json::parse(text, nullptr, false);
      g_free(text);
    }
    answer["ok"] = ok;
    g_object_unref(value);
  }
  // The client may have gone while the script ran.
  for (Client* client : g_clients)
    if (client == pending->client) {
      if (!send_line(client, answer.dump())) drop(client);
      break;
    }
  delete pending;
}

void collect_labels(GtkWidget* widget, gpointer data) {
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    const char* text = gtk_label_get_text(GTK_LABEL(widget));
    if (text && *text) static_cast<json*>(data)->push_back(text);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collect_labels, data);
}

json window_texts() {
  json windows = json::array();
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!gtk_widget_get_visible(window)) continue;
    json texts = json::array();
    collect_labels(window, &texts);
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    windows.push_back({{"title", title ? title : ""}, {"texts", texts}});
  }
  g_list_free(toplevels);
  return windows;
}

void read_next(Client* client);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* client = static_cast<Client*>(data);
  gsize length = 0;
  char* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!line) {
    drop(client);
    return;
  }
  json request = json::parse(line, nullptr, false);
  g_free(line);
  if (request.is_object() && request.value("gtk", "") == "texts") {
    if (!send_line(client, json{{"id", request.value("id", json())}, {"ok", window_texts()}}.dump()))
      return drop(client);
  } else if (!request.is_object() || !request.contains("js") || !request["js"].is_string()) {
    if (!send_line(client, json{{"err", "bad request"}}.dump())) return drop(client);
  } else if (!g_view) {
    if (!send_line(client, json{{"id", request.value("id", json())}, {"err", "no web view has loaded yet"}}.dump()))
      return drop(client);
  } else {
    const std::string js = request["js"];
    webkit_web_view_call_async_javascript_function(g_view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr,
                                                   nullptr, nullptr, on_script_done,
                                                   new Pending{client, request.value("id", json())});
  }
  read_next(client);
}

void read_next(Client* client) {
  g_data_input_stream_read_line_async(client->in, G_PRIORITY_DEFAULT, nullptr, on_line, client);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  auto* client = new Client{G_SOCKET_CONNECTION(g_object_ref(connection)),
                            g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))),
                            g_io_stream_get_output_stream(G_IO_STREAM(connection))};
  g_clients.push_back(client);
  for (const std::string& event : g_events)
    if (!send_line(client, event)) {
      drop(client);
      return TRUE;
    }
  read_next(client);
  return TRUE;
}

gboolean on_load_changed(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count < 2) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&params[0]));
  if (static_cast<WebKitLoadEvent>(g_value_get_enum(&params[1])) != WEBKIT_LOAD_FINISHED) return TRUE;
  g_view = view;
  const char* uri = webkit_web_view_get_uri(view);
  broadcast(json{{"event", "load-finished"}, {"uri", uri ? uri : ""}, {"ms", monotonic_ms()}}.dump());
  return TRUE;
}

bool g_active = false;  // the process under test, with a socket to report to

// Scheme requests that the program's handler has not answered yet, with their start.
std::unordered_map<WebKitURISchemeRequest*, double> g_scheme_started;

struct SchemeHandler {
  WebKitURISchemeRequestCallback callback;
  gpointer data;
  GDestroyNotify destroy;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* handler = static_cast<SchemeHandler*>(data);
  g_scheme_started[request] = monotonic_ms();
  handler->callback(request, handler->data);
}

void scheme_request_answered(WebKitURISchemeRequest* request, bool error) {
  const double now = monotonic_ms();
  const auto started = g_scheme_started.find(request);
  if (started == g_scheme_started.end()) return;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const json event{{"event", "scheme-request"},
                   {"uri", uri ? uri : ""},
                   {"ms", started->second},
                   {"handler_ms", now - started->second},
                   {"error", error}};
  broadcast(event.dump());
  g_scheme_started.erase(started);
}

template <typename F>
F next_definition(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer user_data,
                                            GDestroyNotify user_data_destroy_func) {
  static const auto real =
      next_definition<decltype(&webkit_web_context_register_uri_scheme)>("webkit_web_context_register_uri_scheme");
  if (!g_active) return real(context, scheme, callback, user_data, user_data_destroy_func);
  real(context, scheme, on_scheme_request, new SchemeHandler{callback, user_data, user_data_destroy_func},
       [](gpointer data) {
         auto* handler = static_cast<SchemeHandler*>(data);
         if (handler->destroy) handler->destroy(handler->data);
         delete handler;
       });
}

void webkit_uri_scheme_request_finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 stream_length,
                                      const gchar* content_type) {
  static const auto real =
      next_definition<decltype(&webkit_uri_scheme_request_finish)>("webkit_uri_scheme_request_finish");
  scheme_request_answered(request, false);
  real(request, stream, stream_length, content_type);
}

void webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                    WebKitURISchemeResponse* response) {
  static const auto real = next_definition<decltype(&webkit_uri_scheme_request_finish_with_response)>(
      "webkit_uri_scheme_request_finish_with_response");
  scheme_request_answered(request, false);
  real(request, response);
}

void webkit_uri_scheme_request_finish_error(WebKitURISchemeRequest* request, GError* error) {
  static const auto real =
      next_definition<decltype(&webkit_uri_scheme_request_finish_error)>("webkit_uri_scheme_request_finish_error");
  scheme_request_answered(request, true);
  real(request, error);
}

}  // extern "C"

namespace {

// A web process that ends under the page (a crash, its memory limit) explains scripts that fail
// afterwards; the clients hear of it.
gboolean on_web_process_terminated(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count < 2) return TRUE;
  const char* reason = "terminated by the application";
  switch (static_cast<WebKitWebProcessTerminationReason>(g_value_get_enum(&params[1]))) {
    case WEBKIT_WEB_PROCESS_CRASHED: reason = "crashed"; break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: reason = "exceeded its memory limit"; break;
    default: break;
  }
  broadcast(json{{"event", "web-process-terminated"}, {"reason", reason}, {"ms", monotonic_ms()}}.dump());
  return TRUE;
}

__attribute__((constructor)) void start_probe() {
  const char* path = std::getenv("QUARN_PROBE_SOCKET");
  if (!path || !*path) return;
  // Only the process under test listens; children (the web process) see no socket path.
  const std::string socket_path = path;
  g_active = true;
  unsetenv("QUARN_PROBE_SOCKET");
  unsetenv("LD_PRELOAD");

  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, on_load_changed, nullptr,
                             nullptr);
  g_signal_add_emission_hook(g_signal_lookup("web-process-terminated", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_web_process_terminated, nullptr, nullptr);
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    g_printerr("page probe: cannot listen on %s: %s\n", socket_path.c_str(), error->message);
    std::_Exit(70);
  }
  g_object_unref(address);
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), nullptr);
  g_socket_service_start(service);
}

}  // namespace
