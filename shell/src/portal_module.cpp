// The module the executable loads for its first portal exchange (see app/portal_module.hpp).
#include "app/portal_module.hpp"

namespace {

quarn::PortalOutcome request(std::string method, std::string url, std::optional<std::string> body,
                             std::optional<quarn::PortalHeaders> headers, const quarn::PortalOptions& options) {
  return quarn::portal_request(std::move(method), std::move(url), std::move(body), std::move(headers), options);
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const quarn::PortalModule quarn_portal_module{quarn::PORTAL_MODULE_VERSION, &request};
