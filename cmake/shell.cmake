# The desktop shell (GTK 3 + WebKitGTK 4.1) and the program entry.
file(GLOB_RECURSE KORVESTA_SHELL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/*.cpp)
if(KORVESTA_SHELL_SOURCES)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  add_executable(korvesta ${PROJECT_SOURCE_DIR}/src/main.cpp ${KORVESTA_SHELL_SOURCES})
  korvesta_project_target(korvesta)
  target_link_libraries(korvesta PRIVATE korvesta_core PkgConfig::WEBKIT)
endif()
