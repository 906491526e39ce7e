# Window tests of korvath's plot window: the built program under the private Xvfb
# of the toolkit's window tests, one at a time and under a time limit.
file(GLOB korvath_x_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/korvath_x/*.cpp)
set(korvath_x_work ${CMAKE_CURRENT_BINARY_DIR}/work_korvath_x)
file(MAKE_DIRECTORY ${korvath_x_work})

add_executable(test_korvath_x ${korvath_x_sources})
target_link_libraries(test_korvath_x PRIVATE gwx testsupport GTest::gtest GTest::gtest_main)
target_compile_definitions(test_korvath_x PRIVATE KV_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts"
  VQ_TEST_SRC="${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(test_korvath_x korvath)

gtest_discover_tests(test_korvath_x WORKING_DIRECTORY ${korvath_x_work} DISCOVERY_TIMEOUT 60
  TEST_PREFIX korvath_x.
  PROPERTIES FIXTURES_REQUIRED gwx_xvfb RESOURCE_LOCK gwx_xvfb TIMEOUT 90 LABELS window)
