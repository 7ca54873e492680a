#include "app/portal_request.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

namespace quarn {
namespace {

constexpr int MAX_REDIRECTS = 4;
constexpr long CONNECT_TIMEOUT_SECONDS = 30;

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

// A header value must not carry control characters (CR, LF and NUL above all), tab excepted.
bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else
      return false;
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_visible_ascii_or_tab(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c <= 0x7e);
  });
}

// What one request/response pair of the exchange collected.
struct Hop {
  std::vector<std::string> header_lines;  // header lines of the final response head, raw
  bool interim = false;                   // the head being read is a 1xx answer
  bool head_complete = false;
  std::string body;
  bool limit_reached = false;
  bool out_of_memory = false;
  // Set for a redirect: the addresses its connections may go to, and whether one was refused.
  const std::function<bool(const sockaddr&)>* address_allowed = nullptr;
  bool refused_address = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::string_view line(data, size * count);
  // Once the final head is complete, what libcurl still reports are the trailers after a chunked
  // body: they are not response headers.
  if (hop->head_complete) return size * count;
  try {
    if (line.substr(0, 5) == "HTTP/") {
      // A new response head (after an interim 1xx answer) replaces the earlier one.
      hop->header_lines.clear();
      const auto blank = line.find(' ');
      hop->interim = blank != std::string_view::npos && line.substr(blank + 1, 1) == "1";
    } else if (line == "\r\n" || line == "\n") {
      hop->head_complete = !hop->interim;
    } else {
      hop->header_lines.emplace_back(line);
    }
  } catch (const std::bad_alloc&) {
    hop->out_of_memory = true;
    return 0;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t length = size * count;
  const size_t room = PORTAL_BODY_LIMIT - hop->body.size();
  const size_t take = std::min(room, length);
  try {
    // The buffer grows with what arrives; a length the server announces reserves nothing.
    hop->body.append(data, take);
  } catch (const std::bad_alloc&) {
    hop->out_of_memory = true;
    return 0;
  }
  if (take < length) {
    // The rest of an over-long body is dropped; stopping the transfer here is not an error.
    hop->limit_reached = true;
    return take;
  }
  return length;
}

// Every connection of a redirect: the address is checked before a socket exists, so a refused
// address is never contacted, whatever name led to it.
curl_socket_t open_checked_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* hop = static_cast<Hop*>(user);
  sockaddr_storage storage{};
  std::memcpy(&storage, &address->addr, std::min<size_t>(address->addrlen, sizeof storage));
  if (!(*hop->address_allowed)(reinterpret_cast<const sockaddr&>(storage))) {
    hop->refused_address = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype, address->protocol);
}

// libcurl sets flags on the TLS context's own certificate store after this call, so the shared
// roots go in as the store that only checks the server's chain, which libcurl leaves alone. The
// context takes a reference of its own.
CURLcode use_root_store(CURL*, void* ssl_ctx, void* store) {
  if (SSL_CTX_set1_verify_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store)) != 1)
    return CURLE_OUT_OF_MEMORY;
  return CURLE_OK;
}

std::unordered_map<std::string, std::string> response_header_map(const std::vector<std::string>& lines) {
  std::unordered_map<std::string, std::string> map;
  std::unordered_set<std::string> seen;
  for (const auto& raw : lines) {
    std::string_view line(raw);
    const auto colon = line.find(':');
    // A name that is no HTTP token (blanks, bytes beyond ASCII) is no header of the answer: its
    // bytes could not even be written as JSON text.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) continue;
    std::string name = lower(line.substr(0, colon));
    // Only the first line of a name counts, whether or not its value passes.
    if (!seen.insert(name).second) continue;
    std::string_view value = line.substr(colon + 1);
    if (!is_valid_utf8(value)) continue;
    value = trim(value);
    if (!is_visible_ascii_or_tab(value)) continue;
    map[std::move(name)] = std::string(value);
  }
  return map;
}

bool is_method(std::string_view method, std::string_view name) { return method == name; }

std::string curl_message(CURLcode code, const char* buffer) {
  return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

const std::string& user_agent() {
  static const std::string agent = std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  // EVP_EncodeBlock takes an int length; the body limit keeps us far below that.
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

PortalOutcome portal_request(std::string method, std::string url, std::optional<std::string> body,
                             std::optional<PortalHeaders> headers, const PortalOptions& options) {
  init_curl_once();

  // Refuse what would change the meaning of the request line or the header block.
  if (!is_token(method)) return std::string("invalid HTTP method: not a token");
  PortalHeaders forwarded;
  bool has_accept_encoding = false, has_range = false, has_expect = false, has_content_type = false;
  if (headers) {
    for (auto& [name, value] : *headers) {
      if (!is_token(name)) return std::string("invalid HTTP header name");
      if (!is_valid_header_value(value)) return "invalid value for HTTP header " + name;
      const std::string key = lower(name);
      // The client writes Host from the URL and the length from the body.
      if (key == "host" || key == "content-length") continue;
      has_accept_encoding = has_accept_encoding || key == "accept-encoding";
      has_range = has_range || key == "range";
      has_expect = has_expect || key == "expect";
      has_content_type = has_content_type || key == "content-type";
      forwarded.emplace_back(std::move(name), std::move(value));
    }
  }

  {
    CurlUrl parsed(curl_url());
    if (!parsed) return std::string("out of memory");
    if (const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
      return "invalid URL " + url + ": " + curl_url_strerror(rc);
  }

  const std::shared_ptr<const RootStore> roots = options.roots ? options.roots : compiled_root_store();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(std::min(options.deadline_seconds, PORTAL_DEADLINE_SECONDS));

  CurlEasy easy(curl_easy_init());
  if (!easy) return std::string("out of memory");

  int followed = 0;
  std::string redirected_from;
  for (;;) {
    Hop hop;
    char error[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_reset(h);

    CurlSlist header_list;
    auto add_header = [&header_list](const std::string& line) {
      curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
      if (next) {
        (void)header_list.release();
        header_list.reset(next);
      }
      return next != nullptr;
    };
    bool headers_ok = true;
    for (const auto& [name, value] : forwarded)
      headers_ok = headers_ok && add_header(value.empty() ? name + ";" : name + ": " + value);
    // libcurl's own additions that the page did not ask for: no Expect handshake, no form type.
    if (!has_expect) headers_ok = headers_ok && add_header("Expect:");
    if (body && !has_content_type) headers_ok = headers_ok && add_header("Content-Type:");
    // A range request gets no accept-encoding of the client's own.
    if (has_range && !has_accept_encoding) headers_ok = headers_ok && add_header("Accept-Encoding:");
    if (!headers_ok) return std::string("out of memory");

    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left.count())));
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, use_root_store);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, roots->store());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    if (followed > 0) {
      // A redirect opens connections of its own, so that none kept from an earlier hop skips the
      // address check.
      hop.address_allowed = &options.redirect_address_allowed;
      curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
      curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &hop);
    }

    if (lower(method) == "head") {
      // No body follows a HEAD answer (waiting for one would stall); the request line keeps the
      // page's spelling of the method.
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      if (!is_method(method, "GET")) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = curl_easy_perform(h);
    if (hop.out_of_memory) return std::string("memory allocation failed");
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && hop.limit_reached)) {
      if (hop.refused_address && code == CURLE_COULDNT_CONNECT)
        return redirected_from + ": error following redirect: local or private address refused: " + url;
      if (hop.head_complete) return curl_message(code, error);  // the body could not be read
      return url + ": error sending request: " + curl_message(code, error);
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);

    if (location && followed >= MAX_REDIRECTS && status >= 300 && status <= 398)
      return url + ": error following redirect: too many redirects";

    bool follow = false;
    if (location) {
      if (status == 301 || status == 302 || status == 303) {
        follow = true;
        if (!is_method(method, "GET") && !is_method(method, "HEAD")) method = "GET";
      } else if (status == 307 || status == 308) {
        follow = is_method(method, "GET") || is_method(method, "HEAD") || is_method(method, "OPTIONS") ||
                 is_method(method, "TRACE");
      }
    }

    if (!follow) {
      PortalResult result;
      result.status = static_cast<std::uint16_t>(status);
      result.headers = response_header_map(hop.header_lines);
      try {
        result.body = base64_encode(hop.body);
      } catch (const std::bad_alloc&) {
        return std::string("memory allocation failed");
      }
      return result;
    }

    if (!lower(location).starts_with("https://"))
      return url + ": error following redirect: not an https address: " + location;

    // The next request carries no body and none of the length, cookie or credential headers.
    redirected_from = std::move(url);
    url = location;
    body.reset();
    std::erase_if(forwarded, [](const auto& header) {
      const std::string key = lower(header.first);
      return key == "cookie" || key == "authorization";
    });
    ++followed;
  }
}

}  // namespace quarn
