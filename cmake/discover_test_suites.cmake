# Runs when CTest reads the test list: asks a test program for its tests and registers one CTest
# entry per GoogleTest suite. Starting a sanitized test program costs about half a second, so one
# process per suite instead of one per test is most of the test run's time on a small machine.
# Suites named in slow_suites are long enough to be worth spreading over the cores: each of their
# tests is an entry of its own, started before the rest.
#
# Expects: program, suites_file, target, work_dir, labels, timeout, slow_suites.

execute_process(
  COMMAND "${program}" --gtest_list_tests
  WORKING_DIRECTORY "${work_dir}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_status
  TIMEOUT 60)
if(NOT listing_status EQUAL 0)
  # An entry that fails says which program could not list its tests instead of losing them quietly.
  file(WRITE "${suites_file}"
    "add_test([==[${target}.NOT_LISTED]==] \"${CMAKE_COMMAND}\" -E false)\n")
  message(WARNING "${target} could not list its tests (${listing_status}): ${listing_errors}")
  return()
endif()

function(corvane_suite_entry name filter cost)
  string(APPEND content
    "add_test([==[${name}]==] \"${program}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${work_dir}\""
    " LABELS \"${labels}\" TIMEOUT ${timeout} COST ${cost})\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()

# The listing names a suite in column one ("Suite." or "Prefix/Suite/0.  # TypeParam = ...") and
# its tests indented below it ("  Test" or "  Test/0  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(suite "")
set(suite_is_slow FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.($|[ ]+#)")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
      continue()
    endif()
    set(suite_is_slow FALSE)
    list(FIND slow_suites "${suite}" slow_index)
    if(slow_index GREATER -1)
      set(suite_is_slow TRUE)
    else()
      corvane_suite_entry("${target}.${suite}" "${suite}.*" 1)
    endif()
  elseif(suite_is_slow AND suite AND line MATCHES "^  ([^ #]+)")
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      corvane_suite_entry("${target}.${suite}.${test}" "${suite}.${test}" 1000)
    endif()
  endif()
endforeach()
file(WRITE "${suites_file}" "${content}")
