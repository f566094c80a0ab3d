# Installs the build into a fresh prefix and uses it as a client would, one STEP at a time:
#   install      cmake --install into a prefix with a blank in its name, and the files and
#                links that must be there; the package's version check; the header alone
#                in strict C89 and C++98; an install staged under DESTDIR
#   find_package the C and C++ examples built by a CMake project of their own
#   pkg_config   the C example compiled with the flags pkg-config gives
#   python       the ctypes example, loading the library through the dynamic loader
# Variables: STEP, BUILD_DIR, SOURCE_DIR, WORK_DIR, C_COMPILER, CXX_COMPILER, GENERATOR,
# SANITIZE (the build's sanitizers, which an executable linking the library needs too),
# PKG_CONFIG, PYTHON, WITH_VORMAPP (1 when the build has VORMAPP).
cmake_minimum_required(VERSION 3.25)

# The blank checks that the package's paths and the pkg-config file's escaped flags keep the
# prefix whole.
set(prefix "${WORK_DIR}/installed prefix")
file(READ ${SOURCE_DIR}/examples/expected_output.txt expected_output)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_example_output what)
  run("${what}" ${ARGN})
  if(NOT run_output STREQUAL expected_output)
    message(FATAL_ERROR "${what} printed:\n${run_output}\ninstead of:\n${expected_output}")
  endif()
endfunction()

set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-fsanitize=${SANITIZE}")
endif()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${WORK_DIR})
  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(file include/vorma32.h bin/vorma lib/libVORMA32.so.2.20.0.0
               lib/cmake/VORMA32/VORMA32Config.cmake lib/cmake/VORMA32/VORMA32ConfigVersion.cmake
               lib/cmake/VORMA32/VORMA32Targets.cmake lib/pkgconfig/vorma32.pc
               share/doc/VORMA32/README.md share/doc/VORMA32/docs/vormapp.png
               share/doc/VORMA32/examples/c/evaluate.c
               share/doc/VORMA32/examples/cpp/evaluate.cpp share/doc/VORMA32/examples/python/evaluate.py
               share/doc/VORMA32/examples/CMakeLists.txt share/doc/VORMA32/examples/expected_output.txt)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "${prefix}/${file} was not installed")
    endif()
  endforeach()
  if(WITH_VORMAPP AND NOT EXISTS ${prefix}/bin/VORMAPP)
    message(FATAL_ERROR "VORMAPP was built but not installed")
  endif()
  # The development link names the soname link, which names the real file.
  foreach(link_and_target "libVORMA32.so=libVORMA32.so.2" "libVORMA32.so.2=libVORMA32.so.2.20.0.0")
    string(REPLACE "=" ";" pair ${link_and_target})
    list(GET pair 0 link)
    list(GET pair 1 target)
    if(NOT IS_SYMLINK ${prefix}/lib/${link})
      message(FATAL_ERROR "${prefix}/lib/${link} is not a symbolic link")
    endif()
    file(READ_SYMLINK ${prefix}/lib/${link} points_to)
    if(NOT points_to STREQUAL target)
      message(FATAL_ERROR "${link} points to ${points_to}, not ${target}")
    endif()
  endforeach()
  find_program(READELF readelf)
  if(READELF)
    run("readelf" ${READELF} -d ${prefix}/lib/libVORMA32.so.2.20.0.0)
    if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libVORMA32\\.so\\.2\\]")
      message(FATAL_ERROR "the library's soname is not libVORMA32.so.2:\n${run_output}")
    endif()
  endif()
  run("installed vorma" ${prefix}/bin/vorma --version)
  if(NOT run_output STREQUAL "vorma 2.20.0.0\n")
    message(FATAL_ERROR "installed vorma --version printed '${run_output}'")
  endif()

  # A client asking for another major version, or a later minor one, is turned away.
  foreach(request_and_verdict "2=TRUE" "2.19=TRUE" "2.20.0.0=TRUE" "1=FALSE" "3=FALSE" "2.21=FALSE")
    string(REPLACE "=" ";" pair ${request_and_verdict})
    list(GET pair 0 PACKAGE_FIND_VERSION)
    list(GET pair 1 verdict)
    string(REPLACE "." ";" parts ${PACKAGE_FIND_VERSION})
    list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
    set(PACKAGE_VERSION_COMPATIBLE "")
    include(${prefix}/lib/cmake/VORMA32/VORMA32ConfigVersion.cmake)
    if(NOT "${PACKAGE_VERSION_COMPATIBLE}" STREQUAL verdict)
      message(FATAL_ERROR "the package, version ${PACKAGE_VERSION}, answers "
                          "'${PACKAGE_VERSION_COMPATIBLE}' to a request for ${PACKAGE_FIND_VERSION}")
    endif()
  endforeach()

  # The header stands alone in the oldest C and C++ a client may compile with.
  file(WRITE ${WORK_DIR}/header_alone.c "#include <vorma32.h>\nint main(void) { return 0; }\n")
  run("the header in C89" ${C_COMPILER} -std=c89 -pedantic-errors -Wall -Wextra -Werror
      -fsyntax-only -I${prefix}/include ${WORK_DIR}/header_alone.c)
  run("the header in C++98" ${CXX_COMPILER} -x c++ -std=c++98 -pedantic-errors -Wall -Wextra
      -Werror -fsyntax-only -I${prefix}/include ${WORK_DIR}/header_alone.c)

  # Staged under DESTDIR: nothing lands in the prefix itself, and the pkg-config file and
  # the manifest name the prefix as it will be used.
  set(staged_prefix ${WORK_DIR}/staged)
  run("cmake --install with DESTDIR" ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/stage
      ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staged_prefix})
  if(EXISTS ${staged_prefix})
    message(FATAL_ERROR "a DESTDIR install wrote into ${staged_prefix}")
  endif()
  file(STRINGS ${WORK_DIR}/stage${staged_prefix}/lib/pkgconfig/vorma32.pc pc_prefix REGEX "^prefix=")
  if(NOT pc_prefix STREQUAL "prefix=${staged_prefix}")
    message(FATAL_ERROR "the staged pkg-config file says '${pc_prefix}'")
  endif()
  file(STRINGS ${BUILD_DIR}/install_manifest.txt manifest)
  if(NOT "${staged_prefix}/lib/pkgconfig/vorma32.pc" IN_LIST manifest)
    message(FATAL_ERROR "the manifest does not list the pkg-config file as installed:\n${manifest}")
  endif()

elseif(STEP STREQUAL "find_package")
  set(build ${WORK_DIR}/find_package)
  file(REMOVE_RECURSE ${build})
  run("configuring the example project" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${build}
      -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      "-DCMAKE_C_FLAGS=${sanitize_flags}" "-DCMAKE_CXX_FLAGS=${sanitize_flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${sanitize_flags}")
  # The package must come from the prefix, not from the build tree or the system.
  file(STRINGS ${build}/CMakeCache.txt found REGEX "^VORMA32_DIR:")
  if(NOT found STREQUAL "VORMA32_DIR:PATH=${prefix}/lib/cmake/VORMA32")
    message(FATAL_ERROR "find_package used '${found}', not the package under ${prefix}")
  endif()
  run("building the example project" ${CMAKE_COMMAND} --build ${build})
  expect_example_output("the C example" ${build}/evaluate_c)
  expect_example_output("the C++ example" ${build}/evaluate_cpp)
  # The package has no components: asking for one is turned away.
  set(components ${WORK_DIR}/components)
  file(REMOVE_RECURSE ${components})
  file(WRITE ${components}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(c NONE)\n"
       "find_package(VORMA32 REQUIRED COMPONENTS nosuch)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${components} -B ${components}/build
                  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(VORMA32 COMPONENTS nosuch) succeeded")
  endif()

elseif(STEP STREQUAL "pkg_config")
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run("pkg-config --modversion" ${PKG_CONFIG} --modversion vorma32)
  if(NOT run_output STREQUAL "2.20.0.0\n")
    message(FATAL_ERROR "pkg-config reports version '${run_output}'")
  endif()
  run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs vorma32)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag -I${prefix}/include -L${prefix}/lib -lVORMA32)
    if(NOT flag IN_LIST flags)
      message(FATAL_ERROR "pkg-config gave '${flags}', without ${flag}")
    endif()
  endforeach()
  set(program ${WORK_DIR}/pkg_config/evaluate_c)
  file(MAKE_DIRECTORY ${WORK_DIR}/pkg_config)
  run("compiling the C example" ${C_COMPILER} ${sanitize_flags} ${SOURCE_DIR}/examples/c/evaluate.c
      ${flags} -o ${program})
  set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
  expect_example_output("the C example" ${program})

elseif(STEP STREQUAL "python")
  set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
  if(SANITIZE MATCHES "address")
    # The sanitizer runtime must be loaded before the library that needs it; Python itself
    # is not built with it, and its own allocations are not ours to check for leaks.
    execute_process(COMMAND ${C_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(ENV{LD_PRELOAD} ${asan})
    set(ENV{ASAN_OPTIONS} detect_leaks=0)
  endif()
  expect_example_output("the Python example" ${PYTHON} ${SOURCE_DIR}/examples/python/evaluate.py)

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
