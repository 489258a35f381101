# One GoogleTest binary for every tests/unit/**/*_test.cpp; CTest runs each test case.
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB_RECURSE KORVESTA_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/*_test.cpp)
file(GLOB_RECURSE KORVESTA_TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_executable(korvesta_tests ${KORVESTA_TEST_SOURCES} ${KORVESTA_TEST_SUPPORT})
korvesta_project_target(korvesta_tests)
target_include_directories(korvesta_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(korvesta_tests PRIVATE
  KORVESTA_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  KORVESTA_TEST_TOOLS="${PROJECT_SOURCE_DIR}/tests/tools"
  KORVESTA_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(korvesta_tests PRIVATE korvesta_core GTest::gtest GTest::gtest_main GTest::gmock)
gtest_discover_tests(korvesta_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "KORVESTA_BINARY_DIR=${CMAKE_BINARY_DIR}")
