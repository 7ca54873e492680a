// The baseline of bench/startup: what any program needs to show the application page in WebKitGTK,
// and nothing of ours but the way the web view draws, which follows the machine as the application's
// does (without accelerated compositing where the only GL is a software one), so that both sides
// paint alike. One GTK window with a web view, the size and state the application's window asks
// for, the web view's data kept below $XDG_DATA_HOME as the application keeps its own (the benchmark
// gives every run a fresh one), loading the forwarding start page of the built bundle folder from a
// file, which forwards to the application page beside it. The benchmark preloads the page probe here
// as into the application, so both report the same load-finished event.
//   startup-bare <bundle folder>/index.html
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "runtime/rendering.hpp"

int main(int argc, char** argv) {
  if (argc != 2 || !g_path_is_absolute(argv[1])) {
    std::fprintf(stderr, "usage: startup-bare <absolute path of the forwarding index.html>\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);

  char* data_dir = g_build_filename(g_get_user_data_dir(), "startup-bare", nullptr);
  g_mkdir_with_parents(data_dir, 0700);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", data_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  g_free(data_dir);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_maximize(GTK_WINDOW(window));
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (wv::only_software_gl())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  char* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_main();
  return 0;
}
