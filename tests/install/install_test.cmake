# Installs the built tree into a fresh prefix, then configures, builds and
# runs an outside project that finds it with find_package(nerova).
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DCXX, -DCXX_FLAGS, -DOBJC (ON when the
# Objective-C interface is built), -DVERSION (the project's version, which the
# library must report).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(header V2KEVManager.h V2KEVMessageManager.h V2KEVGroupManager.h V2KEVString.h)
  if(NOT EXISTS ${prefix}/include/nerova/${header})
    message(FATAL_ERROR "${header} is not installed")
  endif()
endforeach()
# The Objective-C interface's headers, when the library was built with it:
# installed under include/nerova/objc with the shim that GNUstep's headers
# need, each including nothing but Foundation and the installed headers by
# the path an app uses (<nerova/objc/...>), and the packages that carry its
# toolchain.
if(OBJC)
  foreach(header V2KEVManager.h V2KEVManager+Message.h V2KEVManager+Conversation.h listener/V2KEVSimpleMsgListener.h
                 value/V2KEVMessage.h value/V2KEVConversation.h)
    if(NOT EXISTS ${prefix}/include/nerova/objc/${header})
      message(FATAL_ERROR "${header} is not installed")
    endif()
  endforeach()
  foreach(file include/nerova/objc-shim/objc/blocks_runtime.h lib/cmake/nerova/nerovaObjc.cmake
               lib/cmake/nerova/NerovaObjcToolchain.cmake lib/pkgconfig/nerova-objc.pc)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  file(GLOB_RECURSE objc_headers ${prefix}/include/nerova/objc/*.h)
  foreach(path ${objc_headers})
    file(STRINGS ${path} includes REGEX "^#(include|import) ")
    foreach(line ${includes})
      if(NOT line MATCHES "^#(include|import) (<Foundation/Foundation.h>|<cstdint>|<nerova/objc/)")
        message(FATAL_ERROR "${path} includes what is not installed: ${line}")
      endif()
      if(line MATCHES "<nerova/objc/([^>]+)>")
        # CMAKE_MATCH_1 is set by the test above, so it is read in a second if.
        if(NOT EXISTS ${prefix}/include/nerova/objc/${CMAKE_MATCH_1})
          message(FATAL_ERROR "${path} includes ${CMAKE_MATCH_1}, which is not installed")
        endif()
      endif()
    endforeach()
  endforeach()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/app -B ${WORK_DIR}/app -G Ninja
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
                        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the outside project failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/app RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the outside project failed: ${result}")
endif()
# The app must not see the source tree: only the installed headers and library.
execute_process(COMMAND ${WORK_DIR}/app/install_app RESULT_VARIABLE result OUTPUT_VARIABLE output)
message(STATUS "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the outside app failed: ${result}")
endif()
if(NOT output MATCHES "version ${VERSION}\n")
  message(FATAL_ERROR "the library reports another version than the package's ${VERSION}: ${output}")
endif()
# A library without the Objective-C interface (here the same tree without
# its Objective-C package file, as such a build installs it): asking for the
# component fails and says why, not only that nerova_FOUND is false.
file(REMOVE ${prefix}/lib/cmake/nerova/nerovaObjc.cmake)
file(WRITE ${WORK_DIR}/no-objc/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(no_objc LANGUAGES NONE)\n"
     "find_package(nerova REQUIRED COMPONENTS objc)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/no-objc -B ${WORK_DIR}/no-objc/build
                        -DCMAKE_PREFIX_PATH=${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(result EQUAL 0 OR NOT output MATCHES "built without the Objective-C interface \\(component objc\\)"
   OR NOT output MATCHES "libgnustep-base-dev, libblocksruntime-dev")
  message(FATAL_ERROR "find_package(nerova COMPONENTS objc) without the interface: ${result}, ${output}")
endif()
