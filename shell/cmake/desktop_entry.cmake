# Part of the install step: writes the desktop entry from its template with the absolute path of the
# installed executable as its Exec line. Set by the caller: QUARN_APP_ID, QUARN_INSTALL_BINDIR,
# QUARN_DESKTOP_TEMPLATE, QUARN_DESKTOP_ENTRY.

if(IS_ABSOLUTE "${QUARN_INSTALL_BINDIR}")
  set(exe "${QUARN_INSTALL_BINDIR}/quarn-fit")
else()
  set(exe "${CMAKE_INSTALL_PREFIX}/${QUARN_INSTALL_BINDIR}/quarn-fit")
endif()
get_filename_component(exe "${exe}" ABSOLUTE)
if(exe MATCHES "[\r\n]")
  message(FATAL_ERROR "A desktop entry cannot name an executable whose path holds a line break: ${exe}")
endif()

# The Exec value as the desktop entry format reads it: "%" doubled; the whole path in double quotes
# when it holds a reserved character (a space, say), with " ` $ \ escaped inside them; then every
# backslash escaped once more, as in all string values.
set(arg "${exe}")
string(REPLACE "%" "%%" arg "${arg}")
if(arg MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\"" "\\\"" arg "${arg}")
  string(REPLACE "`" "\\`" arg "${arg}")
  string(REPLACE "$" "\\$" arg "${arg}")
  set(arg "\"${arg}\"")
endif()
string(REPLACE "\\" "\\\\" QUARN_DESKTOP_EXEC "${arg}")

configure_file("${QUARN_DESKTOP_TEMPLATE}" "${QUARN_DESKTOP_ENTRY}" @ONLY)
