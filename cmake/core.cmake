# korvesta_core: everything but the desktop shell; tests, driver and benchmarks link it.
file(GLOB_RECURSE KORVESTA_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER KORVESTA_CORE_SOURCES EXCLUDE REGEX "/src/shell/|/src/main\\.cpp$")

# Sources that include Boost.Beast compile in the heavy_compile pool (a job pool is a target
# property, so they form an object library of their own).
set(KORVESTA_HEAVY_SOURCES ${PROJECT_SOURCE_DIR}/src/net/websocket_session.cpp)
list(REMOVE_ITEM KORVESTA_CORE_SOURCES ${KORVESTA_HEAVY_SOURCES})

set(KORVESTA_CORE_DEPENDENCIES
  nlohmann_json::nlohmann_json Boost::headers OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB
  PkgConfig::YAML PkgConfig::CURL PkgConfig::RE2 PkgConfig::ICU PkgConfig::BROTLI PkgConfig::GIO
  Threads::Threads)

add_library(korvesta_core_heavy OBJECT ${KORVESTA_HEAVY_SOURCES})
korvesta_project_target(korvesta_core_heavy)
set_target_properties(korvesta_core_heavy PROPERTIES JOB_POOL_COMPILE heavy_compile)
target_include_directories(korvesta_core_heavy PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(korvesta_core_heavy PUBLIC
  KORVESTA_VERSION="${PROJECT_VERSION}"
  BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(korvesta_core_heavy PUBLIC ${KORVESTA_CORE_DEPENDENCIES})

add_library(korvesta_core STATIC ${KORVESTA_CORE_SOURCES} $<TARGET_OBJECTS:korvesta_core_heavy>)
korvesta_project_target(korvesta_core)
target_include_directories(korvesta_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(korvesta_core PUBLIC
  KORVESTA_VERSION="${PROJECT_VERSION}"
  BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(korvesta_core PUBLIC ${KORVESTA_CORE_DEPENDENCIES})
