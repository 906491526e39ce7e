# Window tests of the sky window (tests/sky_x): the window runs in the test
# program, polled as the designer polls it, under the private Xvfb of the toolkit's
# window tests, one at a time and under a time limit; a robot (xdotool) clicks.
file(GLOB sky_x_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sky_x/*.cpp)
set(sky_x_work ${CMAKE_CURRENT_BINARY_DIR}/work_sky_x)
file(MAKE_DIRECTORY ${sky_x_work})

add_executable(test_sky_x ${sky_x_sources})
target_link_libraries(test_sky_x PRIVATE skywin sky skytestsupport gwx testsupport GTest::gtest GTest::gtest_main)
target_compile_definitions(test_sky_x PRIVATE KV_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts"
  VQ_TEST_SRC="${CMAKE_CURRENT_SOURCE_DIR}")

gtest_discover_tests(test_sky_x WORKING_DIRECTORY ${sky_x_work} DISCOVERY_TIMEOUT 60
  TEST_PREFIX sky_x.
  PROPERTIES FIXTURES_REQUIRED gwx_xvfb RESOURCE_LOCK gwx_xvfb TIMEOUT 90 LABELS window ENVIRONMENT "TZ=UTC")
