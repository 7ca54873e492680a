#include "app/root_certificates.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <string>

// The portal exchange trusts nothing but this text, so an empty or cut embedding would make every
// portal request fail.
TEST(RootCertificates, TheWholePemRootSetIsCompiledIn) {
  const std::string pem(quarn::compiled_root_certificates());
  ASSERT_FALSE(pem.empty());
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  EXPECT_EQ(pem.find('\0'), std::string::npos);
  const std::string end = "-----END CERTIFICATE-----\n";
  ASSERT_GE(pem.size(), end.size());
  EXPECT_EQ(pem.substr(pem.size() - end.size()), end);
  std::size_t count = 0;
  for (auto at = pem.find("BEGIN CERTIFICATE"); at != std::string::npos; at = pem.find("BEGIN CERTIFICATE", at + 1))
    ++count;
  EXPECT_GT(count, 50u);
}

// Parsed once for the process, and every certificate of the text taken.
TEST(RootCertificates, TheCompiledSetIsParsedOnceIntoOneStore) {
  const std::string pem(quarn::compiled_root_certificates());
  std::size_t count = 0;
  for (auto at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
       at = pem.find("-----BEGIN CERTIFICATE-----", at + 1))
    ++count;
  const auto& store = quarn::compiled_root_store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->size(), count);
  EXPECT_EQ(quarn::compiled_root_store().get(), store.get());
  // Reading to the end of the text leaves no error behind for the thread's next TLS call.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(quarn::RootStore("no certificate here").size(), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}
