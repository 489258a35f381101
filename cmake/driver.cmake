# The headless command driver: the real dispatcher and state without a window.
file(GLOB KORVESTA_DRIVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/driver/*.cpp)
if(KORVESTA_DRIVER_SOURCES)
  add_executable(korvesta-driver ${KORVESTA_DRIVER_SOURCES})
  korvesta_project_target(korvesta-driver)
  target_link_libraries(korvesta-driver PRIVATE korvesta_core)
endif()
