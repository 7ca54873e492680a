#include "app/root_certificates.hpp"

// QUARN_CA_BUNDLE names the PEM file taken in at build time.
#ifndef QUARN_CA_BUNDLE
#error "QUARN_CA_BUNDLE must name the PEM root set to embed"
#endif

asm(".section .rodata.quarn_roots,\"a\",@progbits\n"
    ".global quarn_root_certificates_begin\n"
    "quarn_root_certificates_begin:\n"
    ".incbin \"" QUARN_CA_BUNDLE "\"\n"
    ".global quarn_root_certificates_end\n"
    "quarn_root_certificates_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char quarn_root_certificates_begin[];
extern "C" const char quarn_root_certificates_end[];

namespace quarn {

std::string_view compiled_root_certificates() {
  return {quarn_root_certificates_begin,
          static_cast<std::size_t>(quarn_root_certificates_end - quarn_root_certificates_begin)};
}

}  // namespace quarn
