#include "runtime/downloads.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <optional>
#include <utility>

#include "runtime/main_loop.hpp"
#include "runtime/whole_file.hpp"

namespace wv {
namespace {

constexpr const char* FAILED_HANDLER = "wv-download-failed";
constexpr const char* TRANSFER = "wv-download-transfer";

struct FailedHook {
  App app;
  std::string label;
  DownloadFailedHandler handler;
};

// A download from the user's answer on: where it goes, and where the web view puts it first.
struct Transfer {
  std::string target;
  std::string scratch;  // a private folder; what the web view writes there is removed at the end
  std::optional<FailedHook> hook;
  bool failed = false;     // the web view could not deliver the data
  bool cancelled = false;  // ... because it was cancelled: nothing to tell
};

template <typename T>
using GPtr = std::unique_ptr<T, decltype(&g_free)>;

const char* download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir ? dir : g_get_home_dir();
}

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

void tell(const Transfer& transfer, DownloadFailure failure) {
  if (!transfer.hook) {
    g_printerr("download to %s failed: %s\n", failure.path.c_str(),
               failure.error ? std::strerror(failure.error) : "no data");
    return;
  }
  // Not inside the web view's signal: the handler may open a dialog of its own.
  post_to_main(
      [hook = *transfer.hook, failure = std::move(failure)]() mutable { hook.handler(hook.app, hook.label, failure); });
}

void remove_scratch(const std::string& scratch) {
  if (GDir* dir = g_dir_open(scratch.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      GPtr<char> path(g_build_filename(scratch.c_str(), name, nullptr), g_free);
      g_unlink(path.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(scratch.c_str());
}

// Off the main thread: the file is flushed to the disk, which may take a while on a slow one.
void write_to_target(const Transfer& transfer, const std::string& scratch_file) {
  const bool existed = exists(transfer.target);
  gchar* bytes = nullptr;
  gsize size = 0;
  // Data that cannot be read back from the scratch folder counts as data the web view could not
  // deliver (error 0).
  const bool read = g_file_get_contents(scratch_file.c_str(), &bytes, &size, nullptr);
  const int error = read ? write_whole_file(transfer.target, std::string_view(bytes, size)) : 0;
  g_free(bytes);
  remove_scratch(transfer.scratch);
  if (!read || error) tell(transfer, {transfer.target, error, existed});
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* transfer = static_cast<Transfer*>(data);
  transfer->failed = true;
  transfer->cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
}

// Comes after "failed" too.
void on_finished(WebKitDownload* download, gpointer data) {
  const auto* transfer = static_cast<const Transfer*>(data);
  if (transfer->failed) {
    remove_scratch(transfer->scratch);
    if (!transfer->cancelled) tell(*transfer, {transfer->target, 0, exists(transfer->target)});
    return;
  }
  const char* destination = webkit_download_get_destination(download);
  spawn_blocking(
      [transfer = *transfer, file = std::string(destination ? destination : "")] { write_to_target(transfer, file); });
}

// The user chose `target`: the web view writes into a scratch folder, and the file reaches `target`
// only once it is complete.
void start_transfer(WebKitDownload* download, std::string target) {
  auto* transfer = new Transfer{std::move(target), {}, {}, false, false};
  g_object_set_data_full(G_OBJECT(download), TRANSFER, transfer, [](gpointer p) { delete static_cast<Transfer*>(p); });
  if (WebKitWebView* view = webkit_download_get_web_view(download))
    if (const auto* hook = static_cast<const FailedHook*>(g_object_get_data(G_OBJECT(view), FAILED_HANDLER)))
      transfer->hook = *hook;
  GPtr<char> scratch(g_dir_make_tmp("download-XXXXXX", nullptr), g_free);
  if (!scratch) {
    // The chosen place is not to blame: told like data the web view could not deliver.
    tell(*transfer, {transfer->target, 0, exists(transfer->target)});
    // Cancelled quietly: the failure is told already.
    g_object_set_data(G_OBJECT(download), TRANSFER, nullptr);
    webkit_download_cancel(download);
    return;
  }
  transfer->scratch = scratch.get();
  GPtr<char> name(g_path_get_basename(transfer->target.c_str()), g_free);
  GPtr<char> file(g_build_filename(scratch.get(), name.get(), nullptr), g_free);
  webkit_download_set_destination(download, file.get());
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), transfer);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), transfer);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  GPtr<char> path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr,
                  g_free);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // The dialog has already asked before replacing an existing file.
  if (path) {
    start_transfer(download, path.get());
  } else {
    webkit_download_cancel(download);
  }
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

void tell_failed_downloads(WebKitWebView* view, const App& app, const std::string& label,
                           DownloadFailedHandler handler) {
  g_object_set_data_full(G_OBJECT(view), FAILED_HANDLER, new FailedHook{app, label, std::move(handler)},
                         [](gpointer p) { delete static_cast<FailedHook*>(p); });
}

}  // namespace wv
