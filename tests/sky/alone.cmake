# The star data stand alone, without X and the toolkit: sky_alone includes every
# header of src/sky and is linked with every object of the sky library (the whole
# archive) and with nothing but what sky itself links, so that a use of the toolkit
# or of Xlib anywhere in the library breaks its build. sky_alone_includes fails on
# an include of either in the library's sources.
add_executable(sky_alone ${CMAKE_CURRENT_SOURCE_DIR}/sky/alone/sky_alone.cpp)
target_link_libraries(sky_alone PRIVATE "-Wl,--whole-archive" sky "-Wl,--no-whole-archive")
target_compile_definitions(sky_alone PRIVATE VQ_DATA_DIR="${VQ_DATA_DIR}")
add_test(NAME sky_alone COMMAND sky_alone)
add_test(NAME sky_alone_includes COMMAND ${CMAKE_COMMAND} -DDIR=${VQ_SRC_ROOT}/sky
  -P ${CMAKE_CURRENT_SOURCE_DIR}/sky/alone/includes.cmake)
