# korvesta_core: everything but the desktop shell; tests, driver and benchmarks link it.
file(GLOB_RECURSE KORVESTA_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER KORVESTA_CORE_SOURCES EXCLUDE REGEX "/src/shell/|/src/main\\.cpp$")

add_library(korvesta_core STATIC ${KORVESTA_CORE_SOURCES})
korvesta_project_target(korvesta_core)
target_include_directories(korvesta_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(korvesta_core PUBLIC
  KORVESTA_VERSION="${PROJECT_VERSION}"
  BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(korvesta_core PUBLIC
  nlohmann_json::nlohmann_json simdjson::simdjson Boost::headers OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB
  PkgConfig::YAML PkgConfig::CURL PkgConfig::RE2 PkgConfig::ICU PkgConfig::BROTLI PkgConfig::GIO
  Threads::Threads)
