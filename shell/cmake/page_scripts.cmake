# Page scripts that the shell injects into its documents travel inside the executable: each .js
# source is configured (build settings substituted) and turned into a C++ function that returns its
# text. The configured .js is kept beside the generated source so the browser tests inject exactly
# what the executable carries.

set(QUARN_PAGE_SCRIPT_DIR ${CMAKE_BINARY_DIR}/page-scripts)

function(quarn_embed_script target input namespace function)
  get_filename_component(name ${input} NAME_WE)
  set(configured ${QUARN_PAGE_SCRIPT_DIR}/${name}.js)
  configure_file(${input} ${configured} @ONLY)
  file(READ ${configured} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR QUARN_SCRIPT_SIZE "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," QUARN_SCRIPT_BYTES "${hex}")
  set(QUARN_SCRIPT_NAMESPACE ${namespace})
  set(QUARN_SCRIPT_FUNCTION ${function})
  file(CONFIGURE OUTPUT ${QUARN_PAGE_SCRIPT_DIR}/${name}.cpp CONTENT [=[
// Generated from @name@.js at configure time; do not edit.
#include <string_view>

namespace @QUARN_SCRIPT_NAMESPACE@ {

std::string_view @QUARN_SCRIPT_FUNCTION@() {
  static const unsigned char text[@QUARN_SCRIPT_SIZE@ + 1] = {@QUARN_SCRIPT_BYTES@ 0};
  return {reinterpret_cast<const char*>(text), @QUARN_SCRIPT_SIZE@};
}

}  // namespace @QUARN_SCRIPT_NAMESPACE@
]=] @ONLY)
  target_sources(${target} PRIVATE ${QUARN_PAGE_SCRIPT_DIR}/${name}.cpp)
endfunction()

# The page's portal origin; the native portal command takes its prefix from the same setting (the
# same declaration there: whichever comes first defines the default).
set(QUARN_PORTAL_ORIGIN "https://www.funkelbau.de" CACHE STRING
  "https origin of the maker's web portal, without a trailing slash")
# It is spliced into the script as a JavaScript string, so it must be a plain https origin.
if(NOT QUARN_PORTAL_ORIGIN MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "QUARN_PORTAL_ORIGIN must be an https origin without a path, got '${QUARN_PORTAL_ORIGIN}'")
endif()

quarn_embed_script(quarn_app ${CMAKE_CURRENT_SOURCE_DIR}/src/app/init_script.js quarn init_script)
quarn_embed_script(quarn_runtime ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/opener_links.js wv opener_links_script)
