#include "app/root_certificates.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <limits>
#include <new>
#include <span>

namespace quarn {

// Defined in the source that the build generates from the PEM file.
std::span<const std::uint8_t> root_certificate_bytes();

std::string_view compiled_root_certificates() {
  const auto bytes = root_certificate_bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

RootStore::RootStore(std::string_view pem) : store_(X509_STORE_new()) {
  BIO* bio = pem.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())
                 ? BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))
                 : nullptr;
  if (!store_ || !bio) {
    BIO_free(bio);
    X509_STORE_free(store_);
    throw std::bad_alloc();
  }
  // What libcurl sets on the stores it builds itself: a listed intermediate may end a chain too.
  X509_STORE_set_flags(store_, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store_, cert) == 1) ++size_;
    X509_free(cert);
  }
  BIO_free(bio);
  // The end of the text leaves a "no start line" error behind; it must not reach a later TLS call
  // of this thread.
  ERR_clear_error();
}

RootStore::~RootStore() { X509_STORE_free(store_); }

const std::shared_ptr<const RootStore>& compiled_root_store() {
  static const std::shared_ptr<const RootStore> store = std::make_shared<const RootStore>(compiled_root_certificates());
  return store;
}

}  // namespace quarn
