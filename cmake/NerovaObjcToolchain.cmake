# The toolchain of the Objective-C interface: clang with GCC's Objective-C
# runtime (libobjc, -fobjc-runtime=gcc, the fragile ABI), GNUstep base
# (Foundation) and the BlocksRuntime. One file for the library's own build
# (cmake/NerovaObjc.cmake) and for an app that uses the installed interface
# (installed beside the CMake package, read by nerovaObjc.cmake there), so
# the two compile and link the interface alike.
#
# nerova_objc_toolchain(<target> SHIM <folder> RESULT <var> [IMPORTED])
# Looks for the toolchain's headers and libraries. When all are there, sets
# <var> to ON and makes <target> an INTERFACE library (IMPORTED when asked)
# that carries what a source using the interface needs: the compile flags
# and defines of Objective-C and Objective-C++ sources, the headers
# (<folder> holds our shim objc/blocks_runtime.h, which GNUstep's headers
# include and GCC's runtime lacks; it only includes <Block.h>) and the link
# libraries in their order (also set as NEROVA_OBJC_LINK_LIBRARIES). The
# folders found are the cache variables NEROVA_GNUSTEP_INCLUDE and
# NEROVA_OBJC_INCLUDE (GCC's include folder, which holds the runtime's
# objc/), the libraries NEROVA_BLOCKS_RUNTIME, NEROVA_GNUSTEP_BASE and
# NEROVA_OBJC_RUNTIME.
# Otherwise sets <var> to OFF and makes nothing.
# The caller checks that the compiler is clang.
#
# NEROVA_OBJC_COMPILE_OPTIONS and NEROVA_OBJC_DEFINITIONS are the flags and
# defines (the pkg-config file carries them too).
set(NEROVA_OBJC_COMPILE_OPTIONS -fobjc-runtime=gcc -fblocks -fobjc-exceptions -fexceptions
    -fconstant-string-class=NSConstantString)
set(NEROVA_OBJC_DEFINITIONS GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_RUNTIME=1 _NATIVE_OBJC_EXCEPTIONS)

function(nerova_objc_toolchain target)
  cmake_parse_arguments(ARG "IMPORTED" "SHIM;RESULT" "" ${ARGN})
  find_path(NEROVA_GNUSTEP_INCLUDE Foundation/Foundation.h PATHS /usr/include/GNUstep /usr/local/include/GNUstep)
  find_library(NEROVA_GNUSTEP_BASE gnustep-base)
  find_library(NEROVA_BLOCKS_RUNTIME BlocksRuntime)
  find_path(NEROVA_BLOCKS_INCLUDE Block.h)
  # The runtime's headers and its link library ship inside GCC's own folder.
  file(GLOB gcc_includes /usr/lib/gcc/*/*/include)
  list(SORT gcc_includes ORDER DESCENDING)
  set(gcc_dirs "")
  foreach(inc IN LISTS gcc_includes)
    get_filename_component(dir ${inc} DIRECTORY)
    list(APPEND gcc_dirs ${dir})
  endforeach()
  find_library(NEROVA_OBJC_RUNTIME objc HINTS ${gcc_dirs})
  find_path(NEROVA_OBJC_INCLUDE objc/runtime.h HINTS ${gcc_includes} NO_DEFAULT_PATH)
  if(NOT (NEROVA_GNUSTEP_INCLUDE AND NEROVA_GNUSTEP_BASE AND NEROVA_OBJC_RUNTIME AND NEROVA_BLOCKS_RUNTIME
          AND NEROVA_BLOCKS_INCLUDE AND NEROVA_OBJC_INCLUDE))
    set(${ARG_RESULT} OFF PARENT_SCOPE)
    return()
  endif()
  if(ARG_IMPORTED)
    add_library(${target} INTERFACE IMPORTED)
  else()
    add_library(${target} INTERFACE)
  endif()
  # Everything below applies to Objective-C and Objective-C++ sources only:
  # a plain C or C++ source of the same target compiles as if the toolchain
  # were not there (clang warns of -fobjc-exceptions in a C++ compile, and
  # GCC knows no -fblocks).
  set(objc "$<COMPILE_LANGUAGE:OBJC,OBJCXX>")
  # GCC's include folder holds the runtime's objc/ headers beside GCC's own
  # stddef.h, float.h and intrinsics headers, which clang must not take for
  # its own: the folder is searched after every other one (-idirafter), so
  # only what no other folder has, objc/, comes from it.
  target_compile_options(${target} INTERFACE "$<${objc}:${NEROVA_OBJC_COMPILE_OPTIONS}>"
                         "$<${objc}:-idirafter${NEROVA_OBJC_INCLUDE}>")
  target_compile_definitions(${target} INTERFACE "$<${objc}:${NEROVA_OBJC_DEFINITIONS}>")
  target_include_directories(${target} SYSTEM INTERFACE "$<${objc}:${ARG_SHIM};${NEROVA_GNUSTEP_INCLUDE}>")
  # GNUstep base exports a blocks runtime of its own (_Block_copy,
  # _NSConcreteStackBlock) that copies a block captured by another block
  # wrongly, so the copied outer block calls itself for ever. BlocksRuntime
  # goes first on the link line so that its symbols are the ones bound.
  set(libraries ${NEROVA_BLOCKS_RUNTIME} ${NEROVA_GNUSTEP_BASE} ${NEROVA_OBJC_RUNTIME})
  target_link_libraries(${target} INTERFACE ${libraries})
  set(NEROVA_OBJC_LINK_LIBRARIES ${libraries} PARENT_SCOPE)
  set(${ARG_RESULT} ON PARENT_SCOPE)
endfunction()
