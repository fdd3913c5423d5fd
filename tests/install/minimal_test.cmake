# The README's way for an app, end to end: installs the built tree, moves the
# installed tree elsewhere (the packages find their prefix from where they
# lie), builds a minimal app (examples/<APP>) against it once with its
# CMakeLists.txt (find_package(nerova <version>)) and once with pkg-config
# (<PACKAGE>), and runs both builds against nerova-testserver
# (install_minimal_run), twice. For the C++ app, also checks that the README
# shows its source as it is.
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DAPP (the folder under examples),
# -DSOURCE (the app's source file there), -DLANGUAGE (CXX or OBJCXX: the
# app project's language), -DPACKAGE (the pkg-config package), -DCXX (the
# compiler, clang for Objective-C++), -DCXX_FLAGS, -DVERSION, -DLIBDIR (the
# install's library folder), -DRUNNER, -DTESTSERVER.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(app_source ${SOURCE_DIR}/examples/${APP}/${SOURCE})
get_filename_component(app_name ${SOURCE} NAME_WE)

# The README's code block is the C++ app's source, character for character.
if(LANGUAGE STREQUAL "CXX")
  file(READ ${SOURCE_DIR}/README.md readme)
  file(READ ${app_source} source)
  string(FIND "${readme}" "```cpp\n${source}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show examples/${APP}/${SOURCE} as it is")
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/outside_app.cmake)
nerova_install_moved(${WORK_DIR} prefix)

# find_package(nerova <version>), as examples/<APP>/CMakeLists.txt asks it.
nerova_build_with_find_package(${SOURCE_DIR}/examples/${APP} ${WORK_DIR}/cmake-app ${prefix})

# A version the package does not satisfy is refused.
file(WRITE ${WORK_DIR}/too-new/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(too_new LANGUAGES CXX)\nfind_package(nerova 99 REQUIRED)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/too-new -B ${WORK_DIR}/too-new/build
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "find_package(nerova 99) accepted version ${VERSION}")
endif()

# pkg-config, from the moved tree.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --modversion ${PACKAGE} OUTPUT_VARIABLE pc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config --modversion ${PACKAGE}: '${pc_version}' (${result}), the library is ${VERSION}")
endif()
nerova_pkg_config_flags(${prefix} ${PACKAGE} pc_flags)
set(libdir "")
set(includedir "")
foreach(flag IN LISTS pc_flags)
  if(flag MATCHES "^-L(.*)$")
    set(libdir ${CMAKE_MATCH_1})
  elseif(flag MATCHES "^-I(.*)$")
    # The folder of the interface's headers, among the include folders.
    if(EXISTS ${CMAKE_MATCH_1}/nerova/V2KEVManager.h)
      set(includedir ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(NOT EXISTS ${libdir}/libnerova.so OR NOT EXISTS ${includedir}/nerova/V2KEVManager.h)
  message(FATAL_ERROR "pkg-config names a tree without the library or its headers: ${pc_flags}")
endif()
if(LANGUAGE STREQUAL "OBJCXX")
  # An Objective-C source also takes the package's objcflags.
  nerova_pkg_config_variable(${prefix} ${PACKAGE} objcflags objc_flags)
  list(APPEND pc_flags ${objc_flags})
endif()
nerova_build_with_pkg_config(${app_source} ${WORK_DIR}/${app_name}_pkgconfig c++17 "${pc_flags}")

# Both builds chat with each other, twice against one service, each time
# from new folders (new devices, to which the synchronisation brings the
# first round's texts); the folders go in the work folder. The files go where
# the README says: the C++ app's to the folders it sets, the Objective-C
# app's, which sets none, to the XDG folders under its home.
if(LANGUAGE STREQUAL "OBJCXX")
  set(folders --folder home-{user}/.local/share/com_ormel_nerova_data --folder home-{user}/.cache/com_ormel_nerova_log)
else()
  set(folders --folder nerova-{user}/data --folder nerova-{user}/log)
endif()
execute_process(COMMAND ${RUNNER} --rounds 2 ${folders} ${TESTSERVER} ${WORK_DIR}/cmake-app/${app_name}
                        ${WORK_DIR}/${app_name}_pkgconfig
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "examples/${APP} did not chat against nerova-testserver: ${result}")
endif()
