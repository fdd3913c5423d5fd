# What `cmake --install` puts down for an app: the shared library, the C++
# interface's public headers under include/nerova, the core facade's headers
# under include/nerova/facade, a package config so that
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
# The core facade's headers (im::IMEngine, its observer interfaces, the im
# value types and imjson): under include/nerova/facade, by the paths the
# library itself names them ("core/engine/im_engine.h"). They include each
# other and the standard library only; the model's internal helpers stay out.
# The header checks (tests/CMakeLists.txt) compile each of them alone.
file(GLOB_RECURSE NEROVA_FACADE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/core/model/*.h)
list(FILTER NEROVA_FACADE_HEADERS EXCLUDE REGEX
     "/core/model/(internal/.*|media_element/url_list_text|group/custom_info_text|server/server_address_list_text)\\.h$")
file(GLOB _facade_engine_headers CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/core/engine/im_engine*.h
     ${CMAKE_SOURCE_DIR}/src/core/engine/observer/im_*_observer.h
     ${CMAKE_SOURCE_DIR}/src/core/engine/observer/message_revoker_info.h
     ${CMAKE_SOURCE_DIR}/src/core/foundation/json/*.h)
list(APPEND NEROVA_FACADE_HEADERS ${_facade_engine_headers}
     ${CMAKE_SOURCE_DIR}/src/core/foundation/export/core_api.h
     ${CMAKE_SOURCE_DIR}/src/core/foundation/log/im_log_observer.h)
target_include_directories(nerova INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/nerova/facade>)
foreach(_header IN LISTS NEROVA_FACADE_HEADERS)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/src ${_header})
  get_filename_component(_dir ${_rel} DIRECTORY)
  install(FILES ${_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nerova/facade/${_dir})
endforeach()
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
