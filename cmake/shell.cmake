# The desktop shell (GTK 3 + WebKitGTK 4.1), the embedded interface and the program entry.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

# --- Embedded interface -------------------------------------------------------------------------
set(KORVESTA_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(KORVESTA_FIXTURE_UI ${PROJECT_SOURCE_DIR}/tests/e2e/fixture-ui)
if(EXISTS ${KORVESTA_UI_DIR}/package.json)
  set(korvesta_ui_default ${KORVESTA_UI_DIR}/dist)
else()
  set(korvesta_ui_default ${KORVESTA_FIXTURE_UI})
endif()
set(KORVESTA_UI_DIST ${korvesta_ui_default} CACHE PATH "Folder of interface files embedded into the program")
# A value left at the old default follows the default when ui/ appears or goes; a chosen one stays.
if(DEFINED KORVESTA_UI_DIST_DEFAULT AND KORVESTA_UI_DIST STREQUAL KORVESTA_UI_DIST_DEFAULT)
  set(KORVESTA_UI_DIST ${korvesta_ui_default} CACHE PATH "Folder of interface files embedded into the program" FORCE)
endif()
set(KORVESTA_UI_DIST_DEFAULT ${korvesta_ui_default} CACHE INTERNAL "")

add_executable(korvesta-embed-assets ${PROJECT_SOURCE_DIR}/src/shell/embed/embed_assets.cpp)
korvesta_project_target(korvesta-embed-assets)
target_link_libraries(korvesta-embed-assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

set(korvesta_assets_cpp ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(korvesta_assets_blob ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)

if(KORVESTA_UI_DIST STREQUAL "${KORVESTA_UI_DIR}/dist")
  message(STATUS "Korvesta: embedding the interface built from ui/ (npm run build)")
  file(GLOB_RECURSE korvesta_ui_sources CONFIGURE_DEPENDS
    ${KORVESTA_UI_DIR}/src/* ${KORVESTA_UI_DIR}/public/*)
  file(GLOB korvesta_ui_config CONFIGURE_DEPENDS
    ${KORVESTA_UI_DIR}/index.html ${KORVESTA_UI_DIR}/package.json ${KORVESTA_UI_DIR}/package-lock.json
    ${KORVESTA_UI_DIR}/vite.config.* ${KORVESTA_UI_DIR}/tsconfig*.json)
  set(korvesta_ui_stamp ${CMAKE_BINARY_DIR}/generated/ui-build.stamp)
  add_custom_command(
    OUTPUT ${korvesta_ui_stamp}
    COMMAND sh -c "[ -d node_modules ] || npm ci --no-audit --no-fund" && npm run build
    COMMAND ${CMAKE_COMMAND} -E touch ${korvesta_ui_stamp}
    WORKING_DIRECTORY ${KORVESTA_UI_DIR}
    DEPENDS ${korvesta_ui_sources} ${korvesta_ui_config}
    COMMENT "Building the interface (npm run build in ui/)"
    VERBATIM)
  set(korvesta_assets_depends ${korvesta_ui_stamp})
else()
  if(KORVESTA_UI_DIST STREQUAL KORVESTA_FIXTURE_UI AND NOT EXISTS ${KORVESTA_UI_DIR}/package.json)
    message(STATUS "Korvesta: ui/package.json is absent; embedding the fixture page tests/e2e/fixture-ui")
  else()
    message(STATUS "Korvesta: embedding the interface files in ${KORVESTA_UI_DIST}")
  endif()
  file(GLOB_RECURSE korvesta_assets_depends CONFIGURE_DEPENDS ${KORVESTA_UI_DIST}/*)
endif()

add_custom_command(
  OUTPUT ${korvesta_assets_cpp} ${korvesta_assets_blob}
  COMMAND korvesta-embed-assets ${KORVESTA_UI_DIST} ${korvesta_assets_cpp} ${korvesta_assets_blob}
  DEPENDS korvesta-embed-assets ${korvesta_assets_depends}
  COMMENT "Embedding the interface files from ${KORVESTA_UI_DIST}"
  VERBATIM)

# --- Shell library, program and its tests ---------------------------------------------------------
file(GLOB_RECURSE KORVESTA_SHELL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/*.cpp)
list(FILTER KORVESTA_SHELL_SOURCES EXCLUDE REGEX "/src/shell/embed/")

add_library(korvesta_shell STATIC ${KORVESTA_SHELL_SOURCES} ${korvesta_assets_cpp})
korvesta_project_target(korvesta_shell)
target_include_directories(korvesta_shell PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(korvesta_shell PUBLIC korvesta_core PkgConfig::WEBKIT)
target_compile_definitions(korvesta_shell PUBLIC $<$<CONFIG:Debug>:KORVESTA_DEVELOPER_EXTRAS>)

add_executable(korvesta ${PROJECT_SOURCE_DIR}/src/main.cpp)
korvesta_project_target(korvesta)
target_link_libraries(korvesta PRIVATE korvesta_shell)

# GTK-free parts of the shell (log, scheme, bridge protocol, link rules) are tested without a display.
file(GLOB KORVESTA_SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/shell/*_test.cpp)
if(KORVESTA_BUILD_TESTS AND KORVESTA_SHELL_TEST_SOURCES)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(korvesta_shell_tests ${KORVESTA_SHELL_TEST_SOURCES})
  korvesta_project_target(korvesta_shell_tests)
  target_link_libraries(korvesta_shell_tests PRIVATE korvesta_shell GTest::gtest GTest::gtest_main)
  gtest_discover_tests(korvesta_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()

# The floor that the shell benchmark (bench/shell/run.sh) measures the program against.
if(KORVESTA_BUILD_BENCH)
  add_executable(korvesta-shell-floor ${PROJECT_SOURCE_DIR}/bench/shell/floor_window.cpp)
  korvesta_project_target(korvesta-shell-floor)
  target_link_libraries(korvesta-shell-floor PRIVATE PkgConfig::WEBKIT nlohmann_json::nlohmann_json)
endif()
