/*
 * Shows a path in the desktop's file manager. It checks that the path is absolute and exists, then
 * asks the session bus's FileManager1 service to show it selected. If there is no bus or the call
 * fails, it launches the default handler for the URI of the folder that holds the path. Both steps
 * block, the bus call for up to 5000 ms.
 */
#include "runtime/show_in_file_manager.hpp"

#include <gio/gio.h>

#include "runtime/languages.hpp"

namespace wv {

std::optional<std::string> show_in_file_manager(const std::string& path) {
  if (!g_path_is_absolute(path.c_str())) return "path must be absolute: " + path;
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return "path does not exist: " + path;
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);

  // A file manager that implements the freedesktop interface shows the item selected.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const gchar* uris[] = {uri, nullptr};
    // "(^ass)" packs the one-URI array and an empty startup id. The call's error is not asked for,
    // so every failure falls through to the folder.
    g_autoptr(GVariant) result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (result) return std::nullopt;
  }

  // Otherwise open the folder that holds it.
  g_autoptr(GFile) parent = g_file_get_parent(file);
  // The root has no parent, so the root itself is opened.
  g_autofree gchar* folder = g_file_get_uri(parent ? parent : file);
  // The bus lookup may have set `error`, and a set GError must be cleared before it is passed
  // again.
  g_clear_error(&error);
  g_autoptr(GAppLaunchContext) launch = user_launch_context();
  if (g_app_info_launch_default_for_uri(folder, launch, &error)) return std::nullopt;
  // The second text covers a launch that failed without setting an error.
  return error ? std::string(error->message) : "cannot open " + std::string(folder);
}

}  // namespace wv
