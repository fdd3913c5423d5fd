# scripts/check-links on a small build wired two ways (fixture/): the faulty
# wiring must fail with one line per fault, the one with nerova_link_after
# must pass. -DSOURCE_DIR, -DWORK_DIR.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
# wiring | exit code | a line the check must print
set(cases
  "faulty|1|app links liblib.so (-llib), which no step it depends on makes"
  "faulty|1|app needs liblib.so.1 at run time (the run-time name of liblib.so.1.2.3), which no step it depends on makes"
  "faulty|1|app links libhelper.a, which no step it depends on makes"
  "faulty|1|runner starts app (its path is compiled in), which no step it depends on makes"
  "faulty|1|, 3 link steps of app runner: 4 problems"
  "link_after|0|, 3 link steps of app runner: ok")
set(configured "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 wiring)
  list(GET fields 1 expected_status)
  list(GET fields 2 expected_line)
  set(dir ${WORK_DIR}/${wiring})
  if(NOT wiring IN_LIST configured)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/check_links/fixture -B ${dir} -G Ninja
                            -DWIRING=${wiring} -DNEROVA_SOURCE_DIR=${SOURCE_DIR}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "configuring the ${wiring} fixture failed:\n${output}")
    endif()
    execute_process(COMMAND ${SOURCE_DIR}/scripts/check-links ${dir} app runner
                    RESULT_VARIABLE status_${wiring} OUTPUT_VARIABLE output_${wiring} ERROR_VARIABLE output_${wiring})
    list(APPEND configured ${wiring})
  endif()
  if(NOT status_${wiring} EQUAL expected_status)
    message(FATAL_ERROR "${wiring}: exit ${status_${wiring}}, expected ${expected_status}:\n${output_${wiring}}")
  endif()
  string(FIND "${output_${wiring}}" "${expected_line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${wiring}: no line with \"${expected_line}\":\n${output_${wiring}}")
  endif()
endforeach()
