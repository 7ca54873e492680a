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

# The maker's web portal and web site. The initialisation script takes both; the native portal
# command takes its prefix from the portal origin, and the application page (built in web/, from
# the settings file written below) takes the site.
set(QUARN_PORTAL_ORIGIN "https://www.funkelbau.de" CACHE STRING
  "https origin of the maker's web portal, without a trailing slash")
set(QUARN_SITE_ORIGIN "https://www.hollbrand.de" CACHE STRING
  "https origin of the maker's web site, which the page's logo opens, without a trailing slash")
# They are spliced into scripts as JavaScript strings, so each must be a plain https origin.
foreach(setting QUARN_PORTAL_ORIGIN QUARN_SITE_ORIGIN)
  if(NOT ${setting} MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${setting} must be an https origin without a path, got '${${setting}}'")
  endif()
endforeach()
# Rewritten only when a setting changes, so the page is rebuilt exactly then.
file(CONFIGURE OUTPUT ${QUARN_PAGE_SETTINGS} CONTENT "{ \"site\": \"@QUARN_SITE_ORIGIN@\" }\n" @ONLY)

quarn_embed_script(quarn_app ${CMAKE_CURRENT_SOURCE_DIR}/src/app/init_script.js quarn init_script)
quarn_embed_script(quarn_runtime ${CMAKE_CURRENT_SOURCE_DIR}/src/runtime/opener_links.js wv opener_links_script)
