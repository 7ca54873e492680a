// The module the executable loads for its first portal exchange (see app/portal_module.hpp).
#include "app/portal_module.hpp"

extern "C" __attribute__((visibility("default")))
const quarn::PortalModule quarn_portal_module{quarn::PORTAL_MODULE_VERSION, &quarn::portal_request};
