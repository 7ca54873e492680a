#pragma once
// The language of the content, for the web view and for what GTK draws on the content's behalf
// (pickers, dialogs), without touching how the process or the programs it starts for the user
// format numbers.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace wv {

// Locale names to try for language tags ("de-DE", "de"), most preferred first: the tag's own region,
// else the region named like the language ("de" → "de_DE.UTF-8"). Tags that are not plain
// letters and digits joined by "-" are skipped.
std::vector<std::string> locale_candidates(const std::vector<std::string>& tags);

// The same tags as a gettext language list ("de-DE", "de" → "de_DE:de").
std::string gettext_languages(const std::vector<std::string>& tags);

// The web view's preferred languages become `tags` (form fields format dates in them, requests ask
// for them), and on the calling thread, which must be GTK's main thread, GTK's translations, month
// and day names and first weekday come from the first of them that the system has locale data for.
// Numbers, sorting and the rest of the locale stay as the user's session has them, and other threads
// are not affected. A LANGUAGE list of the session, which gettext prefers to the locale, gets the
// tags put in front for this process only: see user_launch_context().
void use_content_languages(WebKitWebContext* context, const std::vector<std::string>& tags);

// A launch context for programs started on the user's behalf (browser, file manager) that gives them
// the session's own language settings back; null when the process changed none. Any thread.
GAppLaunchContext* user_launch_context();

}  // namespace wv
