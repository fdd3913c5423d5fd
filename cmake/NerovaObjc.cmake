# The Objective-C interface: built when clang, GNUstep base (Foundation) and
# the BlocksRuntime are present; otherwise the library is built without it.
# GCC's Objective-C runtime (libobjc) is used with clang's -fobjc-runtime=gcc,
# the fragile ABI: properties are synthesised explicitly and instance
# variables are declared in the @interface. GNUstep's headers look for
# <objc/blocks_runtime.h>, which the GCC runtime lacks; our one-line shim in
# src/api/objc/shim provides it from <Block.h>.
option(NEROVA_BUILD_OBJC "Build the Objective-C interface when its toolchain is present" ON)
set(NEROVA_HAVE_OBJC OFF)

if(NEROVA_BUILD_OBJC AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_path(NEROVA_GNUSTEP_INCLUDE Foundation/Foundation.h PATHS /usr/include/GNUstep /usr/local/include/GNUstep)
  find_library(NEROVA_GNUSTEP_BASE gnustep-base)
  find_library(NEROVA_BLOCKS_RUNTIME BlocksRuntime)
  find_path(NEROVA_BLOCKS_INCLUDE Block.h)
  # The runtime's headers and its link library ship inside GCC's own folder.
  file(GLOB _nerova_gcc_includes /usr/lib/gcc/*/*/include)
  list(SORT _nerova_gcc_includes ORDER DESCENDING)
  set(_nerova_gcc_dirs "")
  foreach(_inc IN LISTS _nerova_gcc_includes)
    get_filename_component(_dir ${_inc} DIRECTORY)
    list(APPEND _nerova_gcc_dirs ${_dir})
  endforeach()
  find_library(NEROVA_OBJC_RUNTIME objc HINTS ${_nerova_gcc_dirs})
  find_path(NEROVA_OBJC_INCLUDE objc/runtime.h HINTS ${_nerova_gcc_includes} NO_DEFAULT_PATH)
  if(NEROVA_GNUSTEP_INCLUDE AND NEROVA_GNUSTEP_BASE AND NEROVA_OBJC_RUNTIME AND NEROVA_BLOCKS_RUNTIME
     AND NEROVA_BLOCKS_INCLUDE AND NEROVA_OBJC_INCLUDE)
    set(CMAKE_OBJCXX_COMPILER ${CMAKE_CXX_COMPILER})
    enable_language(OBJCXX)
    if(CCACHE_PROGRAM)
      set(CMAKE_OBJCXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    endif()
    set(NEROVA_HAVE_OBJC ON)
    add_library(nerova_objc_toolchain INTERFACE)
    target_compile_options(nerova_objc_toolchain INTERFACE
      $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-runtime=gcc -fblocks -fobjc-exceptions -fexceptions
      -fconstant-string-class=NSConstantString>)
    target_compile_definitions(nerova_objc_toolchain INTERFACE
      GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_RUNTIME=1 _NATIVE_OBJC_EXCEPTIONS)
    target_include_directories(nerova_objc_toolchain SYSTEM INTERFACE
      ${CMAKE_SOURCE_DIR}/src/api/objc/shim ${NEROVA_GNUSTEP_INCLUDE} ${NEROVA_OBJC_INCLUDE})
    # GNUstep base exports a blocks runtime of its own (_Block_copy,
    # _NSConcreteStackBlock) that copies a block captured by another block
    # wrongly, so the copied outer block calls itself for ever. BlocksRuntime
    # goes first on the link line so that its symbols are the ones bound.
    target_link_libraries(nerova_objc_toolchain INTERFACE
      ${NEROVA_BLOCKS_RUNTIME} ${NEROVA_GNUSTEP_BASE} ${NEROVA_OBJC_RUNTIME})
    message(STATUS "Objective-C interface: on (GNUstep base, BlocksRuntime)")
  else()
    message(STATUS "Objective-C interface: off (needs GNUstep base and BlocksRuntime)")
  endif()
else()
  message(STATUS "Objective-C interface: off (needs clang)")
endif()

# nerova_add_objc_library(<name> <folder> DEPS <targets...>)
# A static library of every .mm under <folder>, part of the shared library.
function(nerova_add_objc_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.mm)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${NEROVA_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} nerova_objc_toolchain nerova::asio)
  nerova_hide_symbols(${name})
  set(NEROVA_ALL_LIBRARIES ${NEROVA_ALL_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# nerova_link_objc_whole(<target>)
# Links the Objective-C interface's archive whole into <target>. Categories
# (KEVConvert's conversions, V2KEVManager's operations) define no symbol that
# another file names, so a plain archive link would leave them out and their
# methods would be missing at run time. The shared library links every
# archive whole already.
# <target> must not name nerova_api_objc otherwise.
function(nerova_link_objc_whole target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,nerova_api_objc>")
endfunction()

# nerova_add_objc_test(<name> <folder> DEPS <targets...>)
# One GoogleTest binary of the .mm tests under <folder>; its main carries the
# LeakSanitizer suppressions for the runtime's one-time allocations.
function(nerova_add_objc_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.mm)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${NEROVA_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
  set(deps ${ARG_DEPS})
  if(TARGET nerova_api_objc AND "nerova_api_objc" IN_LIST deps)
    list(REMOVE_ITEM deps nerova_api_objc)
    nerova_link_objc_whole(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${deps} nerova_objc_toolchain GTest::gtest GTest::gmock)
  nerova_quick_start(${name})
  nerova_discover_tests(${name})
endfunction()
