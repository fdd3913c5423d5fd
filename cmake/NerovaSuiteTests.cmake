# Run by CTest before the tests (see nerova_discover_tests): lists the
# GoogleTest cases of one test binary and writes a CTest file with one test
# per test suite, which runs that suite's cases in one process.
#
# A process per case cost more than the cases themselves: a sanitizer
# build's start and its leak scan at exit take about half a second of
# processor time, against a tenth for a typical case. Grouping by suite
# keeps a failure's report close to its cause (GoogleTest names the failed
# case in the output) and the suites small enough to spread over the cores.
#
# Variables: BINARY, LAUNCHER (a ;-list run before the binary), WORKING_DIR,
# CTEST_FILE, TIMEOUT, ENVIRONMENT, FIXTURES, DISCOVERY_TIMEOUT, COSTS_FILE
# (tests/suite_costs.txt: the seconds each suite took, see there).
execute_process(COMMAND ${LAUNCHER} ${BINARY} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIR}
                TIMEOUT ${DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # A binary that cannot list its cases fails as one test, with the reason.
  string(REPLACE "\n" " " listing_errors "${listing_errors}")
  file(WRITE ${CTEST_FILE}
       "add_test([==[${BINARY}.listing]==] ${BINARY} --gtest_list_tests)\n")
  message(WARNING "${BINARY} --gtest_list_tests failed (${status}): ${listing_errors}")
  return()
endif()

# The listing names a suite on a line of its own ("Suite." or
# "Prefix/Suite/0.", then perhaps "  # TypeParam = ..."), and under it each
# case indented by two spaces.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()

# "<suite> <seconds>" lines; "#" starts a comment line.
if(EXISTS "${COSTS_FILE}")
  file(STRINGS "${COSTS_FILE}" cost_lines REGEX "^[^#]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) +([0-9.]+)$")
      set("seconds_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

set(launcher_args "")
foreach(word IN LISTS LAUNCHER)
  string(APPEND launcher_args " [==[${word}]==]")
endforeach()
set(properties "TIMEOUT ${TIMEOUT} FIXTURES_REQUIRED [==[${FIXTURES}]==]")
if(NOT ENVIRONMENT STREQUAL "")
  string(APPEND properties " ENVIRONMENT [==[${ENVIRONMENT}]==]")
endif()
set(out "")
foreach(suite IN LISTS suites)
  # A suite's cost is the seconds it took when listed in COSTS_FILE, else
  # its number of cases, so that a cold run (no timings of CTest's own yet;
  # a test's COST property also overrides those) starts the long suites
  # first instead of ending on one of them. The end-to-end suites last
  # longest and have few cases: by cases alone, one of them started last
  # made the run's tail minutes long.
  if(DEFINED "seconds_${suite}")
    set(cases_${suite} "${seconds_${suite}}")
  endif()
  string(APPEND out
         "add_test([==[${suite}]==]${launcher_args} [==[${BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
         " COST ${cases_${suite}} ${properties})\n")
endforeach()
file(WRITE ${CTEST_FILE} "${out}")
