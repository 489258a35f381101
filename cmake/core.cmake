# korvesta_core: everything but the desktop shell; tests, driver and benchmarks link it.
file(GLOB_RECURSE KORVESTA_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER KORVESTA_CORE_SOURCES EXCLUDE REGEX "/src/shell/|/src/main\\.cpp$")

# Sources that include Boost.Beast compile in the heavy_compile pool. A job pool is a target
# property, so they form an object library whose objects go into korvesta_core, built with
# its flags.
set(KORVESTA_HEAVY_SOURCES ${PROJECT_SOURCE_DIR}/src/net/stream/websocket_session.cpp)
list(REMOVE_ITEM KORVESTA_CORE_SOURCES ${KORVESTA_HEAVY_SOURCES})
add_library(korvesta_core_heavy OBJECT ${KORVESTA_HEAVY_SOURCES})
korvesta_project_target(korvesta_core_heavy)
set_target_properties(korvesta_core_heavy PROPERTIES JOB_POOL_COMPILE heavy_compile)
target_include_directories(korvesta_core_heavy PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(korvesta_core_heavy PRIVATE $<TARGET_PROPERTY:korvesta_core,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(korvesta_core_heavy PRIVATE
  nlohmann_json::nlohmann_json Boost::headers OpenSSL::SSL PkgConfig::CURL Threads::Threads)

add_library(korvesta_core STATIC ${KORVESTA_CORE_SOURCES} $<TARGET_OBJECTS:korvesta_core_heavy>)
korvesta_project_target(korvesta_core)
target_include_directories(korvesta_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(korvesta_core PUBLIC
  KORVESTA_VERSION="${PROJECT_VERSION}"
  BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(korvesta_core PUBLIC
  nlohmann_json::nlohmann_json simdjson::simdjson Boost::headers OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB
  PkgConfig::YAML PkgConfig::CURL PkgConfig::RE2 PkgConfig::ICU PkgConfig::BROTLI PkgConfig::GIO
  Threads::Threads)

# The benchmark's figures round exactly as written: no fast-math, no fused multiply-adds.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/net/bench/benchmark_stats.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-fast-math")
