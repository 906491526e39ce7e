# Window tests of the designer: the built plenor under the private Xvfb of the
# toolkit's window tests, one at a time and under a time limit.
file(GLOB plenor_x_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plenor_x/*.cpp)
set(plenor_x_work ${CMAKE_CURRENT_BINARY_DIR}/work_plenor_x)
file(MAKE_DIRECTORY ${plenor_x_work})

add_executable(test_plenor_x ${plenor_x_sources})
target_link_libraries(test_plenor_x PRIVATE plenorlib skytestsupport testsupport GTest::gtest GTest::gtest_main)
# The README's walk installs the programs of this build tree.
target_compile_definitions(test_plenor_x PRIVATE KV_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts"
  VQ_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_plenor_x plenor korvath brenlow)

gtest_discover_tests(test_plenor_x WORKING_DIRECTORY ${plenor_x_work} DISCOVERY_TIMEOUT 60
  TEST_PREFIX plenor_x.
  PROPERTIES FIXTURES_REQUIRED gwx_xvfb RESOURCE_LOCK gwx_xvfb TIMEOUT 90 LABELS window)
