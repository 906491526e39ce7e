# Window tests of the toolkit (tests/gwx_x) under a private Xvfb that a fixture
# starts before them and stops after them. Each test runs alone on that server
# (they share its pointer) and under a time limit, so a modal loop cannot hang CI.
file(GLOB gwx_x_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gwx_x/*.cpp)
set(gwx_x_work ${CMAKE_CURRENT_BINARY_DIR}/work_gwx_x)
file(MAKE_DIRECTORY ${gwx_x_work})

add_executable(test_gwx_x ${gwx_x_sources})
target_link_libraries(test_gwx_x PRIVATE gwx testsupport GTest::gtest GTest::gtest_main)
if(VQ_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_definitions(test_gwx_x PRIVATE GWX_CHECKED_LOCK)
endif()

add_test(NAME gwx_xvfb_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/support/xvfb-start.sh ${gwx_xvfb_dir})
add_test(NAME gwx_xvfb_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/support/xvfb-stop.sh ${gwx_xvfb_dir})
set_tests_properties(gwx_xvfb_start PROPERTIES FIXTURES_SETUP gwx_xvfb TIMEOUT 60)
set_tests_properties(gwx_xvfb_stop PROPERTIES FIXTURES_CLEANUP gwx_xvfb TIMEOUT 30)

gtest_discover_tests(test_gwx_x WORKING_DIRECTORY ${gwx_x_work} DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED gwx_xvfb RESOURCE_LOCK gwx_xvfb TIMEOUT 90 LABELS window)
