// Portal command round trip (dispatch, task, blocking exchange, JSON answer) beside a plain libcurl
// client doing the same request against the same loopback HTTPS server: same URL and headers, both
// ask for gzip (so the server compresses for both), both trust the compiled-in root set plus the
// loopback certificate, and both collect the decoded body. The plain client gets the roots two
// ways: as the PEM text on every request (CURLOPT_CAINFO_BLOB), and as the store parsed once that
// the command hands to each new connection. Where the command's time goes is timed too: the
// exchange alone (no dispatch, no JSON), the thread hand-over alone (a task that starts an empty
// blocking job and answers), and writing the answer JSON.
// Runs alternate, rotating the order; prints medians with their spread. Prints figures only.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_dispatch.hpp"
#include "app/root_certificates.hpp"
#include "loopback_https.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const char* const ACCEPT_HEADER = "Accept: application/json";

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(std::vector<double> samples, double q) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5)];
}

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

CURLcode use_store(CURL*, void* ssl_ctx, void* store) {
  SSL_CTX_set1_verify_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// What a program using libcurl directly would write: a new client, the roots either as a PEM blob
// or as a parsed store.
double plain_curl_ms(const std::string& url, const std::string& roots, const quarn::RootStore* store) {
  const auto start = Clock::now();
  std::string body;
  CURL* h = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, ACCEPT_HEADER);
  curl_blob ca{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  if (store) {
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, use_store);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, store->store());
  } else {
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  }
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(h);
  curl_easy_cleanup(h);
  curl_slist_free_all(headers);
  if (code != CURLE_OK) {
    std::fprintf(stderr, "plain request failed: %s\n", curl_easy_strerror(code));
    std::exit(1);
  }
  return elapsed_ms(start);
}

quarn::PortalHeaders page_headers() { return {{"Accept", "application/json"}}; }

double exchange_ms(const std::string& url, const quarn::PortalOptions& options) {
  const auto start = Clock::now();
  const auto outcome = quarn::portal_request("GET", url, std::nullopt, page_headers(), options);
  if (auto* error = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "exchange failed: %s\n", error->c_str());
    std::exit(1);
  }
  return elapsed_ms(start);
}

// Waits for one answer from another thread.
class Answer {
 public:
  std::function<void(std::string)> callback(bool ok) {
    return [this, ok](std::string) {
      std::lock_guard lock(mutex_);
      answered_ = true;
      ok_ = ok;
      done_.notify_all();
    };
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return answered_; });
    return ok_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false, ok_ = false;
};

double fz_fetch_ms(const std::string& url, quarn::TaskExecutor& executor, const quarn::PortalSettings& settings) {
  Answer answer;
  const auto start = Clock::now();
  quarn::CommandCall call{"fz_fetch",
                          {{"url", url}, {"method", "GET"}, {"headers", {{"Accept", "application/json"}}}},
                          false,
                          {answer.callback(true), answer.callback(false)}};
  quarn::dispatch_command(call, executor, settings);
  const bool ok = answer.wait();
  const double ms = elapsed_ms(start);
  if (!ok) {
    std::fprintf(stderr, "fz_fetch failed\n");
    std::exit(1);
  }
  return ms;
}

// The command's way between threads, with nothing to do on them.
double handover_ms(quarn::TaskExecutor& executor) {
  Answer answer;
  const auto start = Clock::now();
  executor.spawn([&] { executor.spawn_blocking([&] { answer.callback(true)(""); }, answer.callback(false)); });
  answer.wait();
  return elapsed_ms(start);
}

double answer_json_ms(const quarn::PortalResult& result) {
  const auto start = Clock::now();
  const std::string json = quarn::portal_response_json(result);
  const double ms = elapsed_ms(start);
  if (json.size() < result.body.size()) std::exit(1);
  return ms;
}

// About 64 KiB of JSON that compresses like a real answer, not like one repeated byte.
std::string json_payload() {
  std::string out = "[";
  for (unsigned i = 0; out.size() < 64 * 1024 - 80; ++i) {
    if (i) out += ",";
    out += "{\"id\":" + std::to_string(i * 7919 % 100003) + ",\"name\":\"Eintrag " + std::to_string(i) +
           "\",\"kcal\":" + std::to_string((i * 37) % 900) + ",\"ok\":" + (i % 3 ? "true" : "false") + "}";
  }
  return out + "]";
}

void print_row(const char* label, const std::vector<double>& samples) {
  std::printf("  %-28s median %7.3f ms   p25-p75 %7.3f-%7.3f ms\n", label, quantile(samples, 0.5),
              quantile(samples, 0.25), quantile(samples, 0.75));
}

void print_ratio(const char* label, const std::vector<double>& ratios) {
  std::printf("  %-28s median %7.3f      p25-p75 %7.3f-%7.3f\n", label, quantile(ratios, 0.5), quantile(ratios, 0.25),
              quantile(ratios, 0.75));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  quarn::testing::LoopbackHttps server;
  const std::string payload = json_payload();
  server.server().Get("/api/bench", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/json");
  });
  server.start();

  const std::string url = server.origin() + "/api/bench";
  const std::string roots = std::string(quarn::compiled_root_certificates()) + server.certificate()->pem;
  const quarn::PortalOptions options{std::make_shared<const quarn::RootStore>(roots)};
  const quarn::PortalSettings settings{server.origin() + "/", options};
  quarn::TaskRuntime runtime;

  const std::function<double()> sides[] = {
      [&] { return plain_curl_ms(url, roots, nullptr); },
      [&] { return plain_curl_ms(url, roots, options.roots.get()); },
      [&] { return exchange_ms(url, options); },
      [&] { return fz_fetch_ms(url, runtime, settings); },
      [&] { return handover_ms(runtime); },
  };
  constexpr int SIDES = 5;
  std::vector<double> samples[SIDES];
  std::vector<double> blob_ratios, store_ratios;
  for (int i = 0; i < 3; ++i)  // warm-up
    for (const auto& side : sides) side();
  for (int i = 0; i < rounds; ++i) {
    double round[SIDES];
    for (int k = 0; k < SIDES; ++k) {  // rotate which side goes first
      const int s = (i + k) % SIDES;
      round[s] = sides[s]();
      samples[s].push_back(round[s]);
    }
    blob_ratios.push_back(round[3] / round[0]);
    store_ratios.push_back(round[3] / round[1]);
  }

  std::printf("portal request, %zu-byte JSON body (gzip), loopback HTTPS, %d alternating rounds\n", payload.size(),
              rounds);
  print_row("plain libcurl, PEM blob", samples[0]);
  print_row("plain libcurl, parsed store", samples[1]);
  print_row("portal_request (exchange)", samples[2]);
  print_row("fz_fetch round trip", samples[3]);
  print_ratio("fz_fetch / plain, PEM blob", blob_ratios);
  print_ratio("fz_fetch / plain, store", store_ratios);
  const auto outcome = quarn::portal_request("GET", url, std::nullopt, page_headers(), options);
  std::vector<double> json_samples;
  for (int i = 0; i < rounds; ++i) json_samples.push_back(answer_json_ms(std::get<quarn::PortalResult>(outcome)));
  std::printf("where the command's time goes beside the exchange:\n");
  print_row("thread hand-over, no work", samples[4]);
  print_row("answer JSON", json_samples);
  curl_global_cleanup();
  return 0;
}
