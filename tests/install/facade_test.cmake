# The core facade from outside: installs the built tree and moves it, checks
# that the facade's headers are installed and include nothing but each other
# and the standard library, builds the facade app (tests/install/facade_app)
# against the moved tree once with find_package(nerova) and once with
# pkg-config, and runs both builds as two users against nerova-testserver
# (install_minimal_run: each logs in, sends the other a text, prints the text
# it receives and logs out).
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DCXX, -DCXX_FLAGS, -DLIBDIR (the
# install's library folder), -DRUNNER, -DTESTSERVER, -DLOGCAT (nerova-logcat,
# empty without the tools: prints the apps' logs when they fail).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/outside_app.cmake)
nerova_install_moved(${WORK_DIR} prefix)

# The facade's headers: the engine, the value types the app sends and
# receives, imjson; each includes only facade headers (by the paths the
# library names them) and standard headers.
set(root ${prefix}/include/nerova/facade)
foreach(header core/engine/im_engine.h core/engine/observer/im_message_observer.h core/model/message/message.h
               core/model/element/text_element.h core/model/media_element/image_element.h
               core/foundation/json/json_reader.h core/foundation/json/json_writer.h)
  if(NOT EXISTS ${root}/${header})
    message(FATAL_ERROR "${header} is not installed")
  endif()
endforeach()
file(GLOB_RECURSE facade_headers ${root}/*.h)
foreach(path ${facade_headers})
  file(STRINGS ${path} includes REGEX "^#include ")
  foreach(line ${includes})
    if(line MATCHES "^#include \"([^\"]+)\"")
      # CMAKE_MATCH_1 is set by the test above, so it is read in a second if.
      if(NOT EXISTS ${root}/${CMAKE_MATCH_1})
        message(FATAL_ERROR "${path} includes ${CMAKE_MATCH_1}, which is not installed")
      endif()
    elseif(NOT line MATCHES "^#include <[a-z_]+>$")
      message(FATAL_ERROR "${path} includes what is not a standard header: ${line}")
    endif()
  endforeach()
endforeach()
if(EXISTS ${root}/core/model/internal)
  message(FATAL_ERROR "the model's internal helpers are installed")
endif()

# find_package(nerova), and pkg-config from the moved tree.
nerova_build_with_find_package(${SOURCE_DIR}/tests/install/facade_app ${WORK_DIR}/cmake-app ${prefix})
nerova_pkg_config_flags(${prefix} nerova pc_flags)
nerova_build_with_pkg_config(${SOURCE_DIR}/tests/install/facade_app/facade_chat.cc
                             ${WORK_DIR}/facade_chat_pkgconfig c++17 "${pc_flags}")

# Both builds chat with each other; the homes go in the work folder.
execute_process(COMMAND ${RUNNER} ${TESTSERVER} ${WORK_DIR}/cmake-app/facade_chat ${WORK_DIR}/facade_chat_pkgconfig
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  # The apps' own log files say what each saw; nerova-logcat prints them.
  if(LOGCAT)
    file(GLOB logs ${WORK_DIR}/nerova-facade-*/log/*.vrail)
    foreach(log ${logs})
      execute_process(COMMAND ${LOGCAT} ${log} OUTPUT_VARIABLE lines ERROR_VARIABLE lines)
      message(STATUS "${log}:\n${lines}")
    endforeach()
  endif()
  message(FATAL_ERROR "the facade app did not chat against nerova-testserver: ${result}")
endif()
