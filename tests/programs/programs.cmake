# The generator and the cutter as an installation meets them. Their libraries are
# linked whole into one test program, so that a program-wide value defined twice
# fails the build; the tests run the built programs.
vq_test_suite(programs "-Wl,--whole-archive" korvathlib cutter "-Wl,--no-whole-archive")
add_dependencies(test_programs korvath brenlow plenor)

# Installed under a prefix of their own and run with an empty environment, both
# programs find their data files there.
add_test(NAME programs_install_prefix
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/programs/install.sh ${CMAKE_COMMAND}
                 ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/install_prefix)
# The README's walk, a window test, installs from the same build tree: one install
# at a time, so that neither reads the other's half-written install manifest.
set_tests_properties(programs_install_prefix PROPERTIES RESOURCE_LOCK gwx_xvfb)
