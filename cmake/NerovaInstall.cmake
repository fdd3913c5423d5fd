# What `cmake --install` puts down for an app: the shared library, the C++
# interface's public headers under include/nerova, a package config so that
# find_package(nerova) gives the imported target nerova::nerova, and a
# pkg-config file (nerova.pc). Both packages carry the project's version and
# find the prefix from where they lie, so the installed tree is relocatable.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

target_include_directories(nerova INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS nerova EXPORT nerovaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/api/cpp/include/nerova
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT nerovaTargets NAMESPACE nerova:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/nerova)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/nerovaConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/nerovaConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/nerova)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/nerovaConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/nerovaConfig.cmake ${CMAKE_BINARY_DIR}/nerovaConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/nerova)

# nerova.pc in <libdir>/pkgconfig, beside the CMake package: its prefix is
# the path from there back to the installation prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "nerova.pc needs CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR relative to the prefix")
endif()
file(RELATIVE_PATH NEROVA_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" NEROVA_PC_PREFIX_FROM_PCDIR "${NEROVA_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/nerova.pc.in ${CMAKE_BINARY_DIR}/nerova.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nerova.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Objective-C interface's headers and packages, when it is built.
include(${CMAKE_SOURCE_DIR}/cmake/NerovaObjcInstall.cmake)
