# An Objective-C app from outside, with the flags a real app may use:
# installs the built tree and moves it, then builds tests/install/objc_app
# (an Objective-C++ source that includes the interface, <immintrin.h> and
# <random>, and a plain C++ source beside it) with -march=x86-64-v2 and
# warnings as errors, once with find_package(nerova COMPONENTS objc) and once
# with pkg-config: the plain source with `pkg-config --cflags nerova-objc`
# alone, the Objective-C++ source with the package's objcflags too. Both
# builds must run and report the library's version. Also checks that the
# pkg-config file names GCC's include folder only where it is searched last
# (-idirafter), and that an app can name another one.
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DCXX (clang), -DCXX_FLAGS,
# -DVERSION, -DLIBDIR (the install's library folder).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(app_dir ${SOURCE_DIR}/tests/install/objc_app)
set(LANGUAGE CXX OBJCXX)
set(APP_FLAGS "-march=x86-64-v2")
include(${CMAKE_CURRENT_LIST_DIR}/outside_app.cmake)
nerova_install_moved(${WORK_DIR} prefix)

# Runs the app at <path>: it must report the library's version through both
# interfaces and the same checksum in both sources.
function(nerova_run_objc_app path)
  execute_process(COMMAND ${path} RESULT_VARIABLE result OUTPUT_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${path} failed: ${result}\n${output}")
  endif()
  if(NOT output STREQUAL "objc version ${VERSION}\nc++ version ${VERSION}\nchecksum same\n")
    message(FATAL_ERROR "${path} printed another report:\n${output}")
  endif()
endfunction()

# find_package(nerova COMPONENTS objc): nerova::objc gives its Objective-C
# flags to the .mm only.
nerova_build_with_find_package(${app_dir} ${WORK_DIR}/cmake-app ${prefix})
nerova_run_objc_app(${WORK_DIR}/cmake-app/objc_app)

# pkg-config, from the moved tree.
nerova_pkg_config_flags(${prefix} nerova-objc all_flags)
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
foreach(kind cflags libs)
  execute_process(COMMAND ${PKG_CONFIG} --${kind} nerova-objc OUTPUT_VARIABLE ${kind}
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --${kind} nerova-objc failed: ${result}")
  endif()
  separate_arguments(${kind} UNIX_COMMAND "${${kind}}")
endforeach()
nerova_pkg_config_variable(${prefix} nerova-objc objcflags objcflags)
nerova_pkg_config_variable(${prefix} nerova-objc objc_runtime_includedir runtime_includedir)
foreach(flag IN LISTS cflags objcflags)
  if(flag MATCHES "^-(I|isystem|iquote)" AND flag MATCHES "/gcc/")
    message(FATAL_ERROR "nerova-objc.pc puts GCC's folder ahead of the compiler's own headers: ${flag}")
  endif()
endforeach()
if(NOT "-idirafter${runtime_includedir}" IN_LIST objcflags OR NOT EXISTS ${runtime_includedir}/objc/runtime.h)
  message(FATAL_ERROR "nerova-objc.pc does not search the runtime's headers last: ${objcflags}")
endif()
nerova_pkg_config_variable(${prefix} nerova-objc objcflags moved_flags
                           --define-variable=objc_runtime_includedir=/elsewhere/include)
if(NOT "-idirafter/elsewhere/include" IN_LIST moved_flags)
  message(FATAL_ERROR "objc_runtime_includedir cannot be named by the app: ${moved_flags}")
endif()

set(libdir "")
foreach(flag IN LISTS all_flags)
  if(flag MATCHES "^-L(.*)$")
    set(libdir ${CMAKE_MATCH_1})
  endif()
endforeach()
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
set(build ${WORK_DIR}/pkgconfig-app)
file(MAKE_DIRECTORY ${build})
# Compiles <source> of the app into <source>.o with the flags that follow.
function(nerova_compile_objc_app_source source)
  execute_process(COMMAND ${CXX} -std=c++17 -march=x86-64-v2 -Wall -Wextra -Werror ${cxx_flags}
                          -c ${app_dir}/${source} ${ARGN} -o ${build}/${source}.o
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "compiling ${source} with pkg-config's flags failed: ${result}")
  endif()
endfunction()
nerova_compile_objc_app_source(plain.cc ${cflags})
nerova_compile_objc_app_source(objc_app.mm ${cflags} ${objcflags})
execute_process(COMMAND ${CXX} ${cxx_flags} ${build}/objc_app.mm.o ${build}/plain.cc.o ${libs} -Wl,-rpath,${libdir}
                        -o ${build}/objc_app
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "linking the app with pkg-config's libraries failed: ${result}")
endif()
nerova_run_objc_app(${build}/objc_app)
