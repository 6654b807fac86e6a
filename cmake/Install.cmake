# Installs the driver as a Linux library is installed: the versioned shared library, the public
# headers, a pkg-config file, a CMake package and the sample card definitions a simulated session
# needs. Only what a client uses goes in: the layers' static libraries, the card emulator and the
# test programs stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zelto_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZeltoSwitch)

# The installed library carries no debug information, whether `cmake --install` is given --strip or
# not: a station needs none of it, and it is most of the file. It stays in the build's library.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)" COMPONENT runtime)

install(TARGETS ZeltoSwitch EXPORT ZeltoSwitchTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
        FILES_MATCHING PATTERN "*.h")
# The plain sample cards of cards/, not the test cards of tests/data, which carry the tests' edge cases.
install(FILES ${PROJECT_SOURCE_DIR}/cards/mux.dcf ${PROJECT_SOURCE_DIR}/cards/matrix.dcf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ZeltoSwitch/cards COMPONENT runtime)

# CMake package: find_package(ZeltoSwitch CONFIG) gives the imported target ZeltoSwitch::ZeltoSwitch.
install(EXPORT ZeltoSwitchTargets NAMESPACE ZeltoSwitch:: DESTINATION ${zelto_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZeltoSwitchConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZeltoSwitchConfig.cmake INSTALL_DESTINATION ${zelto_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZeltoSwitchConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZeltoSwitchConfig.cmake ${PROJECT_BINARY_DIR}/ZeltoSwitchConfigVersion.cmake
        DESTINATION ${zelto_cmake_dir} COMPONENT dev)

# pkg-config: the prefix is found from the file's own place, so that `cmake --install --prefix DIR`
# at install time gives a file that is right for DIR, not for the prefix the build was configured with.
set(zelto_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  set(zelto_pc_prefix ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH zelto_pc_up /${zelto_pc_dir} /)
  string(REGEX REPLACE "/$" "" zelto_pc_up "${zelto_pc_up}")
  set(zelto_pc_prefix "\${pcfiledir}/${zelto_pc_up}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(zelto_pc_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(zelto_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zeltoswitch.pc.in ${PROJECT_BINARY_DIR}/zeltoswitch.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeltoswitch.pc DESTINATION ${zelto_pc_dir} COMPONENT dev)
