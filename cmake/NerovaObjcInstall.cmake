# What `cmake --install` adds for an Objective-C app when the library is
# built with the Objective-C interface (read at the end of
# NerovaInstall.cmake):
# - the interface's public headers under include/nerova/objc, naming each
#   other as an app names them (<nerova/objc/V2KEVManager.h>); the library's
#   own sources keep their paths in the tree ("api/objc/V2KEVManager.h"), so
#   the installed copies are made at build time (NerovaObjcHeaders.cmake);
# - our shim objc/blocks_runtime.h, which GNUstep's Foundation.h includes,
#   under include/nerova/objc-shim (a folder of its own, so that it never
#   stands in for another package's header of that name);
# - beside the CMake package, nerovaObjc.cmake and the toolchain file it
#   reads: find_package(nerova COMPONENTS objc) gives nerova::objc;
# - the pkg-config file nerova-objc.pc (it requires nerova.pc).
# Both packages find the prefix from where they lie, as the C++ ones do; the
# toolchain's own headers and libraries (GNUstep, GCC's runtime, the
# BlocksRuntime) are the system's, found anew by the CMake package and
# named as found here by the pkg-config file.
if(NOT NEROVA_HAVE_OBJC)
  return()
endif()

set(_objc ${CMAKE_SOURCE_DIR}/src/api/objc)
file(GLOB _objc_headers CONFIGURE_DEPENDS RELATIVE ${_objc}
     ${_objc}/V2KEVManager.h ${_objc}/V2KEVManager+*.h ${_objc}/V2KEVCallbacks.h ${_objc}/V2KEVSDKConfig.h
     ${_objc}/V2KEVSDKListener.h ${_objc}/listener/*.h ${_objc}/value/*.h)
list(FILTER _objc_headers EXCLUDE REGEX "Internal\\.h$")
set(_objc_include ${CMAKE_BINARY_DIR}/objc-include)
list(TRANSFORM _objc_headers PREPEND ${_objc}/ OUTPUT_VARIABLE _objc_header_sources)
list(TRANSFORM _objc_headers PREPEND ${_objc_include}/nerova/objc/ OUTPUT_VARIABLE _objc_header_copies)
list(JOIN _objc_headers "," _objc_header_names)
add_custom_command(OUTPUT ${_objc_header_copies}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE=${_objc} -DOUTPUT=${_objc_include} -DHEADERS=${_objc_header_names}
                           -P ${CMAKE_SOURCE_DIR}/cmake/NerovaObjcHeaders.cmake
                   DEPENDS ${_objc_header_sources} ${CMAKE_SOURCE_DIR}/cmake/NerovaObjcHeaders.cmake
                   COMMENT "Objective-C interface: the public headers as an app includes them" VERBATIM)
add_custom_target(nerova_objc_headers ALL DEPENDS ${_objc_header_copies})
add_dependencies(nerova nerova_objc_headers)
install(DIRECTORY ${_objc_include}/nerova/objc DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nerova)
install(FILES ${_objc}/shim/objc/blocks_runtime.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nerova/objc-shim/objc)

configure_file(${CMAKE_SOURCE_DIR}/cmake/nerovaObjc.cmake.in ${CMAKE_BINARY_DIR}/nerovaObjc.cmake @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nerovaObjc.cmake ${CMAKE_SOURCE_DIR}/cmake/NerovaObjcToolchain.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/nerova)

# nerova-objc.pc: the same flags, headers and libraries as nerova::objc.
# Its Cflags are nerova.pc's, which every source of an app may take; the
# flags, defines and folders of Objective-C sources are the variable
# objcflags, which an app adds for its .m and .mm files only
# (`pkg-config --variable=objcflags nerova-objc`). The runtime's headers
# (GCC's include folder, searched last) are the variable
# objc_runtime_includedir, so that an app on a machine whose GCC is another
# version names its own (--define-variable). The runtime library is named by
# its soname in the system's library folder (libobjc.so.4 of libobjc4),
# which does not change with GCC's version, rather than through GCC's
# folder.
set(NEROVA_OBJC_PC_RUNTIME_INCLUDEDIR ${NEROVA_OBJC_INCLUDE})
list(JOIN NEROVA_OBJC_COMPILE_OPTIONS " " NEROVA_OBJC_PC_OBJCFLAGS)
foreach(_define IN LISTS NEROVA_OBJC_DEFINITIONS)
  string(APPEND NEROVA_OBJC_PC_OBJCFLAGS " -D${_define}")
endforeach()
string(APPEND NEROVA_OBJC_PC_OBJCFLAGS " -isystem${NEROVA_GNUSTEP_INCLUDE}")
set(_objc_libraries ${NEROVA_OBJC_LINK_LIBRARIES})
file(REAL_PATH ${NEROVA_OBJC_RUNTIME} _objc_runtime_file)
if(_objc_runtime_file MATCHES "^(.*/libobjc\\.so\\.[0-9]+)(\\.[0-9.]+)?$")
  # CMAKE_MATCH_1 is set by the test above, so it is read in a second if.
  if(EXISTS ${CMAKE_MATCH_1})
    list(FIND _objc_libraries ${NEROVA_OBJC_RUNTIME} _at)
    list(REMOVE_AT _objc_libraries ${_at})
    list(INSERT _objc_libraries ${_at} ${CMAKE_MATCH_1})
  endif()
endif()
list(JOIN _objc_libraries " " NEROVA_OBJC_PC_LIBS)
configure_file(${CMAKE_SOURCE_DIR}/cmake/nerova-objc.pc.in ${CMAKE_BINARY_DIR}/nerova-objc.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nerova-objc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
