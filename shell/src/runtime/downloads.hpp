#pragma once
// Downloads the page starts (a link with a download attribute, such as a backup file) are written only
// where the user says: a save dialog opens in the download folder with the suggested name, and
// cancelling it cancels the download.
#include <webkit2/webkit2.h>

#include "runtime/app.hpp"

namespace wv {

// The dialog speaks with `texts`.
void ask_where_to_save_downloads(WebKitWebContext* context, SaveDialogTexts texts);

}  // namespace wv
