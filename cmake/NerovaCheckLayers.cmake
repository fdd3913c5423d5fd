# Run as a test (cmake -DSOURCE_DIR=<repo> -P cmake/NerovaCheckLayers.cmake):
# fails when a library includes a header of a library above it. The
# libraries link one way, platform -> foundation -> model -> storage ->
# network -> services -> engine and the modules; a lower one that needs a
# higher one owns an interface that the higher one installs.
set(_layers platform core/foundation core/model core/storage core/network core/services)
set(_above_platform "core/" "api/")
set(_above_core/foundation core/model core/storage core/network core/services)
set(_above_core/model core/storage core/network core/services)
set(_above_core/storage core/network core/services)
set(_above_core/network core/services)
set(_above_core/services)
# Nothing below the engine includes the engine, the modules, QUIC or the
# interfaces.
set(_always_above core/engine core/message core/conversation core/relationship core/group core/quic api/)

set(_failures "")
foreach(_layer IN LISTS _layers)
  file(GLOB_RECURSE _files ${SOURCE_DIR}/src/${_layer}/*.h ${SOURCE_DIR}/src/${_layer}/*.cc)
  set(_forbidden ${_above_${_layer}} ${_always_above})
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^#include \"")
    foreach(_line IN LISTS _includes)
      foreach(_prefix IN LISTS _forbidden)
        string(FIND "${_line}" "#include \"${_prefix}" _at)
        if(_at EQUAL 0)
          file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
          list(APPEND _failures "${_rel}: ${_line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "a library includes a header of a library above it:\n  ${_text}")
endif()
message(STATUS "libraries include only their own and lower headers")
