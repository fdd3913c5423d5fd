# Steps shared by the tests that build an app outside the tree against the
# installed package (minimal_test.cmake, facade_test.cmake,
# objc_app_test.cmake). They read the calling script's BUILD_DIR, CXX,
# CXX_FLAGS, LIBDIR and, where it sets them, LANGUAGE (the app project's
# languages: CXX, the default, OBJCXX, or both as a list) and APP_FLAGS
# (more compile flags for every source), and stop the test with a message
# when a step fails.

# Installs the built tree, then moves the installed tree elsewhere (the
# packages find their prefix from where they lie); <out_var> is the moved
# prefix.
function(nerova_install_moved work_dir out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work_dir}/staging
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
  file(MAKE_DIRECTORY ${work_dir}/moved)
  file(RENAME ${work_dir}/staging ${work_dir}/moved/prefix)
  set(${out_var} ${work_dir}/moved/prefix PARENT_SCOPE)
endfunction()

# Configures and builds the CMake project in <source_dir> (which asks for
# find_package(nerova)) against <prefix>, warnings as errors.
function(nerova_build_with_find_package source_dir build_dir prefix)
  if(NOT DEFINED LANGUAGE)
    set(LANGUAGE CXX)
  endif()
  set(language_args "")
  foreach(language IN LISTS LANGUAGE)
    list(APPEND language_args -DCMAKE_${language}_COMPILER=${CXX}
                "-DCMAKE_${language}_FLAGS=${CXX_FLAGS} ${APP_FLAGS} -Wall -Wextra -Werror")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${build_dir} -G Ninja
                          -DCMAKE_PREFIX_PATH=${prefix} ${language_args}
                          "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring ${source_dir} against the installed package failed: ${result}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${source_dir} with find_package failed: ${result}")
  endif()
endfunction()

# The flags `pkg-config --cflags --libs <package>` gives for <prefix>, as a
# list.
function(nerova_pkg_config_flags prefix package out_var)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${package} OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${package} failed: ${result}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()

# The value of the variable <variable> of the pkg-config <package> for
# <prefix>, as a list of flags; more arguments go to pkg-config before it
# (--define-variable=...).
function(nerova_pkg_config_variable prefix package variable out_var)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} --variable=${variable} ${package} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --variable=${variable} ${package} failed: ${result}")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out_var} ${value} PARENT_SCOPE)
endfunction()

# Compiles and links <source> into <output> with the pkg-config <flags> for
# the C++ standard <std>, warnings as errors, finding the library where the
# flags say at run time.
function(nerova_build_with_pkg_config source output std flags)
  set(libdir "")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-L(.*)$")
      set(libdir ${CMAKE_MATCH_1})
    endif()
  endforeach()
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  execute_process(COMMAND ${CXX} -std=${std} -Wall -Wextra -Werror ${cxx_flags} ${source} ${flags}
                          -Wl,-rpath,${libdir} -o ${output}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${source} with pkg-config failed: ${result}")
  endif()
endfunction()
