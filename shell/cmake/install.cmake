# What `cmake --install <build> --prefix <dir>` puts where a Linux desktop finds the application:
# the executable, a desktop entry named after the application id, and the application icon in the
# icon theme's usual sizes and as a drawing. The entry names the installed executable by its
# absolute path, which is known only when the install step runs (`--prefix`), so it is written then.
include(GNUInstallDirs)

install(TARGETS quarn-fit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The HTTPS client module, where the executable looks for it: the same relative path from the
# executable's folder under any prefix.
set(QUARN_PORTAL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/quarn-fit)
install(TARGETS quarn-fit-portal LIBRARY DESTINATION ${QUARN_PORTAL_MODULE_DIR})
file(RELATIVE_PATH QUARN_PORTAL_MODULE_RELATIVE /prefix/${CMAKE_INSTALL_BINDIR}
  /prefix/${QUARN_PORTAL_MODULE_DIR}/quarn-fit-portal.so)
target_compile_definitions(quarn-fit PRIVATE QUARN_PORTAL_MODULE_INSTALLED="${QUARN_PORTAL_MODULE_RELATIVE}")

set(QUARN_ICON_THEME_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/hicolor/${size}.png
          DESTINATION ${QUARN_ICON_THEME_DIR}/${size}x${size}/apps RENAME ${QUARN_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.png
        DESTINATION ${QUARN_ICON_THEME_DIR}/512x512/apps RENAME ${QUARN_APP_ID}.png)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.svg
        DESTINATION ${QUARN_ICON_THEME_DIR}/scalable/apps RENAME ${QUARN_APP_ID}.svg)

set(QUARN_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/${QUARN_APP_ID}.desktop)
install(CODE "
  set(QUARN_APP_ID [==[${QUARN_APP_ID}]==])
  set(QUARN_INSTALL_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
  set(QUARN_DESKTOP_TEMPLATE [==[${CMAKE_CURRENT_SOURCE_DIR}/linux/app.desktop.in]==])
  set(QUARN_DESKTOP_ENTRY [==[${QUARN_DESKTOP_ENTRY}]==])
")
install(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/desktop_entry.cmake)
install(FILES ${QUARN_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
