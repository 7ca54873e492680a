// Portal command round trip (dispatch, task, blocking exchange, JSON answer) beside a plain libcurl
// request of the same URL against the same loopback HTTPS server. Prints figures only.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_dispatch.hpp"
#include "loopback_https.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

double plain_curl_ms(const std::string& url, const std::string& roots) {
  const auto start = Clock::now();
  CURL* h = curl_easy_init();
  curl_blob ca{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double fz_fetch_ms(const std::string& url, quarn::TaskExecutor& executor, const quarn::PortalSettings& settings) {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  auto finish = [&](std::string) {
    std::lock_guard lock(mutex);
    answered = true;
    done.notify_all();
  };
  const auto start = Clock::now();
  quarn::CommandCall call{"fz_fetch", {{"url", url}, {"method", "GET"}}, false, {finish, finish}};
  quarn::dispatch_command(call, executor, settings);
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return answered; });
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  quarn::testing::TestCertificate certificate;
  quarn::testing::LoopbackHttps server(certificate);
  const std::string payload(64 * 1024, 'q');
  server.server().Get("/api/bench", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/octet-stream");
  });
  server.start();

  const std::string url = server.origin() + "/api/bench";
  const quarn::PortalSettings settings{server.origin() + "/", quarn::PortalOptions{certificate.pem}};
  quarn::TaskRuntime runtime;

  constexpr int rounds = 40;
  std::vector<double> curl_samples, fetch_samples;
  for (int i = 0; i < 3; ++i) {  // warm-up
    plain_curl_ms(url, certificate.pem);
    fz_fetch_ms(url, runtime, settings);
  }
  for (int i = 0; i < rounds; ++i) {
    curl_samples.push_back(plain_curl_ms(url, certificate.pem));
    fetch_samples.push_back(fz_fetch_ms(url, runtime, settings));
  }
  const double plain = median_ms(curl_samples);
  const double fetch = median_ms(fetch_samples);
  std::printf("portal round trip, 64 KiB body, %d rounds (median)\n", rounds);
  std::printf("  plain libcurl request   %8.3f ms\n", plain);
  std::printf("  fz_fetch round trip     %8.3f ms\n", fetch);
  std::printf("  ratio fz_fetch / plain  %8.3f\n", fetch / plain);
  curl_global_cleanup();
  return 0;
}
