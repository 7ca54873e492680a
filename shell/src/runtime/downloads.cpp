#include "runtime/downloads.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace wv {
namespace {

const char* download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir ? dir : g_get_home_dir();
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path) {
      // The dialog has already asked before replacing an existing file.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, path);
      g_free(path);
    } else {
      webkit_download_cancel(download);
    }
  } else {
    webkit_download_cancel(download);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  g_object_unref(download);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const auto* texts = static_cast<const SaveDialogTexts*>(data);
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (gtk_widget_is_toplevel(top)) parent = GTK_WINDOW(top);
  }
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(texts->title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, texts->cancel.c_str(),
                                  GTK_RESPONSE_CANCEL, texts->save.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, download_folder());
  gtk_file_chooser_set_current_name(chooser, suggested && *suggested ? suggested : "download");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Answered later: the download waits until a destination is set or it is cancelled.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), g_object_ref(download));
  gtk_widget_show(dialog);
  return TRUE;
}

// The texts live as long as the web context, which lives as long as the process.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer texts) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), texts);
}

}  // namespace

void ask_where_to_save_downloads(WebKitWebContext* context, SaveDialogTexts texts) {
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_download_started), new SaveDialogTexts(std::move(texts)),
      [](gpointer p, GClosure*) { delete static_cast<SaveDialogTexts*>(p); }, GConnectFlags{});
}

}  // namespace wv
