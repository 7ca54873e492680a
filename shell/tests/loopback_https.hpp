// Loopback servers for the portal tests and benchmark: an HTTPS server (cpp-httplib) with a
// certificate made on the spot, the exchange options that trust it, a listener that counts the
// connections made to it, and a bare TLS answer for responses that httplib cannot write. Everything
// binds to a loopback address; no test traffic leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "app/portal_request.hpp"

namespace quarn::testing {

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// A self-signed certificate for "localhost" and 127.0.0.1.
struct TestCertificate {
  std::unique_ptr<X509, X509Deleter> cert;
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key;
  std::string pem;

  TestCertificate() {
    key.reset(EVP_EC_gen("P-256"));
    cert.reset(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot create test key");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    add_extension(NID_basic_constraints, "critical,CA:TRUE");
    add_extension(NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign test cert");
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    pem.assign(data, static_cast<size_t>(length));
  }

 private:
  void add_extension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot make test cert extension");
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
};

// Standard base64 with padding back to bytes, as the page's script reads the answer's body.
inline std::string base64_decode(std::string_view text) {
  if (text.empty()) return {};
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return "<bad base64>";
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

inline bool is_loopback(const sockaddr& address) {
  if (address.sa_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  return address.sa_family == AF_INET6 &&
         IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

inline int port_of(const sockaddr& address) {
  if (address.sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The redirect rule of the application, except that loopback listeners on `ports` count as public
// addresses: they stand in for other hosts on the internet.
inline std::function<bool(const sockaddr&)> public_with_loopback_ports(std::set<int> ports) {
  return [ports = std::move(ports)](const sockaddr& address) {
    return is_public_address(address) || (is_loopback(address) && ports.count(port_of(address)) > 0);
  };
}

// Set the routes on `server()`, then `start()`; the destructor stops it. It presents a certificate
// of its own, or one it shares with another server.
class LoopbackHttps {
 public:
  explicit LoopbackHttps(std::shared_ptr<const TestCertificate> certificate = std::make_shared<TestCertificate>())
      : certificate_(std::move(certificate)),
        server_(certificate_->cert.get(), certificate_->key.get()),
        roots_(std::make_shared<RootStore>(certificate_->pem)) {
    if (!server_.is_valid()) throw std::runtime_error("cannot create test server");
    server_.set_tcp_nodelay(true);
  }
  ~LoopbackHttps() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& server() { return server_; }
  const std::shared_ptr<const TestCertificate>& certificate() const { return certificate_; }

  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }

  int port() const { return port_; }
  std::string origin(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_);
  }

  // Options of an exchange that trusts this server's certificate alone and may be redirected back
  // to it.
  PortalOptions options() const {
    PortalOptions options{roots_};
    options.redirect_address_allowed = public_with_loopback_ports({port_});
    return options;
  }

 private:
  std::shared_ptr<const TestCertificate> certificate_;
  httplib::SSLServer server_;
  std::shared_ptr<const RootStore> roots_;
  std::thread thread_;
  int port_ = 0;
};

// A TCP listener on a loopback address and a free port that counts the connections made to it and
// hands each to `serve` (which closes it), or closes it at once.
class LoopbackListener {
 public:
  explicit LoopbackListener(const std::string& address = "127.0.0.1", std::function<void(int)> serve = {})
      : serve_(std::move(serve)) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.find(':') != std::string::npos) {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
      v6.sin6_family = AF_INET6;
      inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr);
      length = sizeof v6;
    } else {
      auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
      v4.sin_family = AF_INET;
      inet_pton(AF_INET, address.c_str(), &v4.sin_addr);
      length = sizeof v4;
    }
    fd_ = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("cannot listen on " + address);
    }
    port_ = port_of(reinterpret_cast<const sockaddr&>(storage));
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackListener() {
    stopping_ = true;
    thread_.join();
    close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++connections_;
      if (serve_)
        serve_(connection);
      else
        close(connection);
    }
  }

  std::function<void(int)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// For a LoopbackListener: answers the first request of each connection over TLS with `answer`,
// byte for byte as given, then closes the connection.
inline std::function<void(int)> tls_answer(const TestCertificate& certificate, std::string answer) {
  // A client that has gone already must not end the test process with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!context || SSL_CTX_use_certificate(context.get(), certificate.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), certificate.key.get()) != 1)
    throw std::runtime_error("cannot make TLS context");
  return [context, answer = std::move(answer)](int connection) {
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
    SSL_set_fd(tls.get(), connection);
    if (SSL_accept(tls.get()) == 1) {
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(tls.get(), buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      SSL_write(tls.get(), answer.data(), static_cast<int>(answer.size()));
      SSL_shutdown(tls.get());
    }
    close(connection);
  };
}

}  // namespace quarn::testing
