#include "runtime/languages.hpp"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace wv {
namespace {

struct Tag {
  std::string language;  // lower case
  std::string region;    // upper case, may be empty
};

std::optional<Tag> parse_tag(const std::string& tag) {
  if (tag.empty() || !std::all_of(tag.begin(), tag.end(), [](char c) { return g_ascii_isalnum(c) || c == '-'; }))
    return std::nullopt;
  const auto dash = tag.find('-');
  Tag t{tag.substr(0, dash), dash == std::string::npos ? "" : tag.substr(dash + 1)};
  t.region = t.region.substr(0, t.region.find('-'));
  if (t.language.size() < 2 || t.language.size() > 3) return std::nullopt;
  if (t.region.size() != 2 && t.region.size() != 3) t.region.clear();  // a script or variant, not a region
  for (char& c : t.language) c = g_ascii_tolower(c);
  for (char& c : t.region) c = g_ascii_toupper(c);
  return t;
}

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

std::mutex session_lock;
std::optional<std::string> session_language;  // the session's LANGUAGE, once this process changed it

}  // namespace

std::vector<std::string> locale_candidates(const std::vector<std::string>& tags) {
  std::vector<std::string> names;
  for (const auto& text : tags) {
    const auto tag = parse_tag(text);
    if (!tag) continue;
    std::string region = tag->region;
    if (region.empty())
      for (char c : tag->language) region += g_ascii_toupper(c);
    add_once(names, tag->language + "_" + region + ".UTF-8");
  }
  return names;
}

std::string gettext_languages(const std::vector<std::string>& tags) {
  std::vector<std::string> names;
  for (const auto& text : tags) {
    const auto tag = parse_tag(text);
    if (!tag) continue;
    if (!tag->region.empty()) add_once(names, tag->language + "_" + tag->region);
    add_once(names, tag->language);
  }
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ":") + name;
  return list;
}

void use_content_languages(WebKitWebContext* context, const std::vector<std::string>& tags) {
  std::vector<const char*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  if (!tags.empty()) webkit_web_context_set_preferred_languages(context, list.data());

  // A locale of this thread only: GTK draws on it, and nothing else sees the change. Messages and
  // dates follow the content; the character type too when the session's is not UTF-8, so that
  // month names with umlauts convert. Numbers keep the session's format.
  int mask = LC_MESSAGES_MASK | LC_TIME_MASK;
  if (g_ascii_strcasecmp(nl_langinfo(CODESET), "UTF-8") != 0) mask |= LC_CTYPE_MASK;
  static locale_t ours = nullptr;
  for (const auto& name : locale_candidates(tags)) {
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base) break;
    locale_t mixed = newlocale(mask, name.c_str(), base);  // takes over `base` on success
    if (!mixed) {
      freelocale(base);
      continue;
    }
    uselocale(mixed);
    if (ours) freelocale(ours);
    ours = mixed;
    break;
  }

  const std::string languages = gettext_languages(tags);
  std::lock_guard lock(session_lock);
  const char* current = g_getenv("LANGUAGE");
  if (languages.empty() || !current || !*current) return;
  if (!session_language) session_language = current;
  // Replacing a variable that exists writes one pointer in the environment, which other threads may
  // read meanwhile without harm.
  g_setenv("LANGUAGE", (languages + ":" + *session_language).c_str(), TRUE);
}

GAppLaunchContext* user_launch_context() {
  std::lock_guard lock(session_lock);
  if (!session_language) return nullptr;
  GAppLaunchContext* launch = g_app_launch_context_new();
  g_app_launch_context_setenv(launch, "LANGUAGE", session_language->c_str());
  return launch;
}

}  // namespace wv
