# What `cmake --install` puts under the prefix: the shared library with its soname links,
# the C header, the programs, a CMake package (find_package(VORMA32) gives the imported
# target VORMA32::VORMA32) and a pkg-config file (vorma32.pc).

# VORMAPP looks for the library in ../lib beside its own directory, so the library goes to
# lib/ unless the builder chooses another directory explicitly.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORMA32_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VORMA32)

install(TARGETS VORMA32 EXPORT VORMA32Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/library/include/vorma32.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(TARGETS vorma RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET VORMAPP)
  install(TARGETS VORMAPP RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The CMake package; both files find everything relative to where they are installed.
install(EXPORT VORMA32Targets NAMESPACE VORMA32:: DESTINATION ${VORMA32_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VORMA32Config.cmake.in
  ${PROJECT_BINARY_DIR}/VORMA32Config.cmake
  INSTALL_DESTINATION ${VORMA32_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VORMA32ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VORMA32Config.cmake
              ${PROJECT_BINARY_DIR}/VORMA32ConfigVersion.cmake
  DESTINATION ${VORMA32_CMAKE_DIR})

# The pkg-config file names absolute directories, so it is written when the install runs:
# `cmake --install build --prefix DIR` then gets DIR, not the prefix of the configure step.
# pkg-config splits its flags at blanks, so a blank in a directory is written as "\ ".
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VORMA32_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VORMA32_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
install(CODE "
  set(VORMA32_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VORMA32_PC_LIBDIR [[${VORMA32_PC_LIBDIR}]])
  set(VORMA32_PC_INCLUDEDIR [[${VORMA32_PC_INCLUDEDIR}]])
  foreach(dir PREFIX LIBDIR INCLUDEDIR)
    string(REPLACE \" \" [[\\ ]] VORMA32_PC_\${dir} \"\${VORMA32_PC_\${dir}}\")
  endforeach()
  set(VORMA32_VERSION ${PROJECT_VERSION})
  set(pc_file [[${CMAKE_INSTALL_LIBDIR}/pkgconfig/vorma32.pc]])
  if(NOT IS_ABSOLUTE \"\${pc_file}\")
    set(pc_file \"\${CMAKE_INSTALL_PREFIX}/\${pc_file}\")
  endif()
  # Written under DESTDIR when one is set; the manifest lists it where it will be used, as it
  # lists every other file.
  message(STATUS \"Installing: \$ENV{DESTDIR}\${pc_file}\")
  configure_file([[${CMAKE_CURRENT_LIST_DIR}/vorma32.pc.in]] \"\$ENV{DESTDIR}\${pc_file}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")
")

# The newcomer's documentation and the embedding examples it refers to.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/vormapp.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
