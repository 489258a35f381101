# `cmake --install build --prefix ~/.local` puts the program where a user's desktop finds it:
# the program, a desktop entry named after the application id, and the icon. An update later
# replaces the installed program file in place.
include(GNUInstallDirs)
set(KORVESTA_APP_ID "dev.trevalis.korvesta")

install(TARGETS korvesta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/ui/public/app-icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME ${KORVESTA_APP_ID}.png)
# Written at install time, so Exec names the prefix actually installed into.
install(CODE "
  set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvesta\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${KORVESTA_APP_ID}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  file(WRITE \"\${entry}\" \"[Desktop Entry]
Type=Application
Name=Korvesta
Comment=Local-first workbench for API requests, streams and traffic tools
Exec=\\\"\${bin}\\\"
Icon=${KORVESTA_APP_ID}
Terminal=false
Categories=Development;
StartupWMClass=${KORVESTA_APP_ID}
\")
")
