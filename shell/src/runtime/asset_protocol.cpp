#include "runtime/asset_protocol.hpp"

#include <string>

#include "runtime/app_state.hpp"
#include "runtime/main_loop.hpp"

namespace wv {
namespace {

void finish_error(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish(WebKitURISchemeRequest* request, AssetResponse response) {
  GBytes* bytes = nullptr;
  if (!response.lasting.empty()) {
    bytes = g_bytes_new_static(response.lasting.data(), response.lasting.size());
  } else {
    auto* body = new std::string(std::move(response.body));
    bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  }
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  AppState* state = static_cast<std::shared_ptr<AppState>*>(data)->get();  // kept alive by the registration
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  char* host = nullptr;
  char* path = nullptr;
  const bool parsed =
      g_uri_split(uri, G_URI_FLAGS_ENCODED, nullptr, nullptr, &host, nullptr, &path, nullptr, nullptr, nullptr);
  const bool ours = parsed && host && g_ascii_strcasecmp(host, state->context.origin.host.c_str()) == 0;
  std::string request_path = path && *path ? path : "/";
  g_free(host);
  g_free(path);
  if (!ours || !state->context.assets) {
    finish_error(request, "no such application asset");
    return;
  }
  if (state->context.ready_assets) {
    if (auto response = state->context.ready_assets(request_path)) {
      finish(request, std::move(*response));
      return;
    }
  }
  // Answered off the main thread: the handler may decompress, which must not hold up the window.
  g_object_ref(request);
  spawn_blocking([state, request, request_path = std::move(request_path)] {
    auto response = std::make_shared<AssetResponse>(state->context.assets(request_path));
    post_to_main([request, response] {
      finish(request, std::move(*response));
      g_object_unref(request);
    });
  });
}

}  // namespace

void register_asset_scheme(const std::shared_ptr<AppState>& state) {
  const std::string& scheme = state->context.origin.scheme;
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state->web_context);
  // Secure, so that the page gets a secure context and its own persistent local storage. Not local:
  // WebKit gives documents of local schemes file-like origins that never count as the same origin,
  // and then ignores the download attribute of the page's own links, so the backup would save nothing.
  // Outside documents never reach the window anyway: the navigation policy keeps them out.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The scheme handler keeps the state alive with the web context, for the life of the process.
  auto* keep = new std::shared_ptr<AppState>(state);
  webkit_web_context_register_uri_scheme(state->web_context, scheme.c_str(), on_request, keep,
                                         [](gpointer p) { delete static_cast<std::shared_ptr<AppState>*>(p); });
}

}  // namespace wv
