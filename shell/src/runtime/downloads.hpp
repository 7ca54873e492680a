#pragma once
// Downloads the page starts (a link with a download attribute, such as a backup file) are written only
// where the user says, and whole or not at all. A save dialog opens in the download folder with the
// suggested name; cancelling it cancels the download, quietly. The web view fetches the data into a
// scratch folder of its own; only complete data is then written beside the chosen file, flushed and
// renamed over it (runtime/whole_file.hpp), so that a file of that name keeps its bytes until the new
// one is whole. A download that cannot be written there is told to its window's handler.
#include <webkit2/webkit2.h>

#include <string>

#include "runtime/app.hpp"
#include "runtime/window.hpp"

namespace wv {

// The dialog speaks with `texts`.
void ask_where_to_save_downloads(WebKitWebContext* context, SaveDialogTexts texts);

// Downloads of `view` that cannot be written go to `handler`, on the main thread once the dialog has
// closed. Without a handler such a download is only logged.
void tell_failed_downloads(WebKitWebView* view, const App& app, const std::string& label,
                           DownloadFailedHandler handler);

}  // namespace wv
