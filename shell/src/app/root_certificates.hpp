// The public root certificates the portal exchange trusts, compiled into the executable so that
// the system's certificate store plays no part at run time.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace quarn {

// PEM text of the compiled-in root set.
std::string_view compiled_root_certificates();

// A root set parsed into a certificate store that TLS connections verify servers against. Parsing
// a full public root set costs tens of milliseconds, far more than a loopback exchange; the store
// is never changed after it is built, so any number of connections on any threads may share it.
class RootStore {
 public:
  // Takes every certificate of the PEM text; anything between them is skipped.
  explicit RootStore(std::string_view pem);
  ~RootStore();
  RootStore(const RootStore&) = delete;
  RootStore& operator=(const RootStore&) = delete;

  X509_STORE* store() const { return store_; }
  std::size_t size() const { return size_; }

 private:
  X509_STORE* store_;
  std::size_t size_ = 0;
};

// The compiled-in set, parsed on first use and kept until the process ends.
const std::shared_ptr<const RootStore>& compiled_root_store();

}  // namespace quarn
