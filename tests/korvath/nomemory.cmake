# The out-of-memory test limits the address space of the korvath it starts. The
# shadow memory of a sanitizer needs more than any such limit, so a sanitized build
# makes a plain korvath of its own for that test (sharing the build's job slots).
if(VQ_SANITIZE)
  include(ExternalProject)
  set(plain_dir ${CMAKE_CURRENT_BINARY_DIR}/plainkorvath)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(plain_build $(MAKE) korvath)
  else()
    set(plain_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target korvath)
  endif()
  ExternalProject_Add(plainkorvath
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${plain_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1
               -DVQ_SANITIZE=OFF -DVQ_TESTS=OFF
    BUILD_COMMAND ${plain_build}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  add_dependencies(test_korvath plainkorvath)
  target_compile_definitions(test_korvath PRIVATE KORVATH_PLAIN="${plain_dir}/korvath/korvath")
else()
  target_compile_definitions(test_korvath PRIVATE KORVATH_PLAIN="$<TARGET_FILE:korvath>")
endif()
