# Runs when CTest reads the test list: asks a test program for its tests and registers them with
# CTest a group of consecutive GoogleTest suites per entry. Starting a sanitized test program costs
# a few tenths of a second, more than most suites take to run, so a group holds suites until it has
# at least tests_per_entry tests (or suites_per_entry suites); an entry is named after every suite
# in it, so `ctest -R <suite>` still finds a suite. Suites named in slow_suites (every suite when it
# is "*") are long enough to be worth spreading over the cores: each of their tests is an entry of
# its own, started before the rest.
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

set(tests_per_entry 12)
set(suites_per_entry 8)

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
# The group being gathered: its suites' names, their filters and how many tests they hold.
set(group_names "")
set(group_filters "")
set(group_suites 0)
set(group_tests 0)

macro(corvane_flush_group)
  if(group_suites GREATER 0)
    corvane_suite_entry("${target}.${group_names}" "${group_filters}" 1)
  endif()
  set(group_names "")
  set(group_filters "")
  set(group_suites 0)
  set(group_tests 0)
endmacro()

# A suite joins the group when its heading is read; the group is closed once the suite's tests are
# counted and it has enough of them.
macro(corvane_close_group_if_full)
  if(group_tests GREATER_EQUAL tests_per_entry OR group_suites GREATER_EQUAL suites_per_entry)
    corvane_flush_group()
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.($|[ ]+#)")
    corvane_close_group_if_full()
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
      continue()
    endif()
    set(suite_is_slow FALSE)
    list(FIND slow_suites "${suite}" slow_index)
    if(slow_index GREATER -1 OR slow_suites STREQUAL "*")
      set(suite_is_slow TRUE)
    else()
      if(group_suites GREATER 0)
        string(APPEND group_names "+")
        string(APPEND group_filters ":")
      endif()
      string(APPEND group_names "${suite}")
      string(APPEND group_filters "${suite}.*")
      math(EXPR group_suites "${group_suites} + 1")
    endif()
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      if(suite_is_slow)
        corvane_suite_entry("${target}.${suite}.${test}" "${suite}.${test}" 1000)
      else()
        math(EXPR group_tests "${group_tests} + 1")
      endif()
    endif()
  endif()
endforeach()
corvane_flush_group()
file(WRITE "${suites_file}" "${content}")
