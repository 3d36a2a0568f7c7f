# Helpers shared by the folders' CMakeLists.

# corvane_batch_sources(<target> [<globs>...])
# Compiles the target's sources in unity batches (unless CORVANE_UNITY_BUILD is off): for the
# libraries and suites whose files share costly headers (templates every file instantiates again).
# The globs, relative to the calling folder, name files compiled on their own: those whose
# file-local names (anonymous namespaces, statics, macros) clash with another file's.
function(corvane_batch_sources target)
  if(NOT CORVANE_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_BATCH_SIZE})
  # A test fixture in an anonymous namespace is fine in its own file; in a batch GCC would warn.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  foreach(g ${ARGN})
    file(GLOB_RECURSE own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    if(NOT own)
      message(FATAL_ERROR "${target}: UNITY_EXCLUDE ${g} matches no file")
    endif()
    set_source_files_properties(${own} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# corvane_batch_apart(<target> [<globs>...])
# Compiles the files the globs name together, in one batch of their own beside the target's other
# batches: files that clash with the others (X11's macros, say) but not with each other, and that
# would each parse the same costly headers again if compiled alone.
function(corvane_batch_apart target)
  if(NOT ARGN)
    return()
  endif()
  set(apart)
  foreach(g ${ARGN})
    file(GLOB_RECURSE own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    if(NOT own)
      message(FATAL_ERROR "${target}: UNITY_APART ${g} matches no file")
    endif()
    list(APPEND apart ${own})
  endforeach()
  list(REMOVE_DUPLICATES apart)
  list(SORT apart)
  if(NOT CORVANE_UNITY_BUILD)
    return()
  endif()
  set(content "")
  foreach(f ${apart})
    string(APPEND content "#include \"${f}\"\n")
  endforeach()
  set(batch "${CMAKE_CURRENT_BINARY_DIR}/${target}_apart.cxx")
  file(GENERATE OUTPUT "${batch}" CONTENT "${content}")
  set_source_files_properties(${apart} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${batch}")
  set_source_files_properties("${batch}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON GENERATED ON)
endfunction()

# corvane_instrument_as_test_code(<target>)
# In the address-sanitizer tree, the target's own files (tests and their helpers) are checked by
# AddressSanitizer only; the undefined-behaviour checks stay on every file of the libraries and
# programs under test. Those checks double the code of a test file (every assertion macro's member
# calls, pointers and shifts) and cost a third of its compile time, most of the test build on a
# two-core machine, and their records (2.8 MB a batch of tests) are memory the leak checker scans
# at the end of every test process. A header's inline function that a test file also compiles may
# run as the test file's copy, without those checks.
#
# The test files' memory accesses are checked by calls into the sanitizer's runtime rather than by
# the checks inlined at each access: the same checks, in a sixth less compile time of a test batch
# (the libraries, whose code the tests spend their time in, keep the faster inline checks).
function(corvane_instrument_as_test_code target)
  if(CORVANE_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined
                                             --param=asan-instrumentation-with-call-threshold=0)
  endif()
endfunction()

# corvane_total_switches(<target>)
# The application's switches over its vocabularies (messages, effects, commands, modes) are total:
# each names every enumerator, so a new one fails the build until every place handles it. So are
# those of the lower libraries listed here, whose switches are all over closed kinds (window states,
# dialog kinds, parser states, node kinds). The others keep default labels where an enumeration is a
# space of numbers with a few named points (encodings) or a parser takes every other token alike.
# Every target built from a folder under src/ calls this, whether made by corvane_library or by hand.
function(corvane_total_switches target)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/src/(corvane/|platform$|text/(snippets|syntax|view)$|ui/builders$)")
    target_compile_options(${target} PRIVATE -Werror=switch-enum)
  endif()
endfunction()

# corvane_program(<target> <sources>...)
# A program a user runs: tools/run builds the corvane_programs target, so these and their libraries
# only, no test or benchmark. Installed beside the shipped packages (cmake/shipped_packages.cmake).
function(corvane_program target)
  add_executable(${target} ${ARGN})
  corvane_total_switches(${target})
  add_dependencies(corvane_programs ${target})
  corvane_install_program(${target})
endfunction()

# corvane_library(<target> [DEPS <project libraries>...] [THIRD_PARTY <libraries>...]
#                 [PUBLIC_THIRD_PARTY <libraries>...] [UNITY [UNITY_EXCLUDE <globs>...]])
# One static library from every .cpp under the calling folder (recursively). Project libraries link
# PUBLIC: our headers include theirs. Third-party libraries link PRIVATE, so their include paths and
# flags stay inside the library (users still link them); PUBLIC_THIRD_PARTY is for the few whose
# headers a public header of ours includes. UNITY compiles the files in batches (corvane_batch_sources).
function(corvane_library target)
  cmake_parse_arguments(ARG "UNITY" "" "DEPS;THIRD_PARTY;PUBLIC_THIRD_PARTY;UNITY_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # A folder whose first sources have not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_THIRD_PARTY} ${ARG_THIRD_PARTY})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  if(ARG_UNITY)
    corvane_batch_sources(${target} ${ARG_UNITY_EXCLUDE})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_THIRD_PARTY})
  corvane_total_switches(${target})
  if(ARG_THIRD_PARTY)
    target_link_libraries(${target} PRIVATE ${ARG_THIRD_PARTY})
  endif()
endfunction()

# corvane_test_suite(<executable> [SOURCES <globs>...] [EXCLUDE <subfolders>...] [DEPS <targets>...]
#                    [LABELS <labels>...] [UNITY [UNITY_EXCLUDE <globs>...] [UNITY_APART <globs>...]]
#                    [SLOW_SUITES <suites>...])
# One GoogleTest executable from the given globs, searched in the folder and its subfolders (default:
# every *.cpp) but those EXCLUDE names (another executable's), each suite registered with CTest as
# one entry, except SLOW_SUITES (every suite when "*"), whose tests are entries of their own. UNITY
# compiles the files in batches (corvane_batch_sources), the UNITY_APART ones in one batch of their
# own (corvane_batch_apart).
function(corvane_test_suite target)
  cmake_parse_arguments(ARG "UNITY" "" "SOURCES;EXCLUDE;DEPS;LABELS;UNITY_EXCLUDE;UNITY_APART;SLOW_SUITES" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES *.cpp)
  endif()
  set(globs)
  foreach(g ${ARG_SOURCES})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  if(ARG_UNITY)
    corvane_batch_sources(${target} ${ARG_UNITY_EXCLUDE} ${ARG_UNITY_APART})
    corvane_batch_apart(${target} ${ARG_UNITY_APART})
    if(CORVANE_UNITY_BUILD)
      set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${CORVANE_TEST_UNITY_BATCH_SIZE})
    endif()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/tools)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  corvane_instrument_as_test_code(${target})
  target_compile_definitions(${target} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  corvane_register_test_suites(${target} "${ARG_LABELS}" "${ARG_SLOW_SUITES}")
endfunction()

# One CTest entry per GoogleTest suite of the program, listed when CTest runs (after the build), and
# listed again only when the program is newer than the last listing.
function(corvane_register_test_suites target labels slow_suites)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(suites_file "${base}_suites.cmake")
  set(program "$<TARGET_FILE:${target}>")
  set(discover_script "${PROJECT_SOURCE_DIR}/cmake/discover_test_suites.cmake")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS \"${program}\")
  if(NOT EXISTS \"${suites_file}\" OR \"${program}\" IS_NEWER_THAN \"${suites_file}\"
     OR \"${discover_script}\" IS_NEWER_THAN \"${suites_file}\")
    set(program \"${program}\")
    set(suites_file \"${suites_file}\")
    set(target \"${target}\")
    set(work_dir \"${CMAKE_CURRENT_BINARY_DIR}\")
    set(labels \"${labels}\")
    set(timeout 600)
    set(slow_suites \"${slow_suites}\")
    include(\"${discover_script}\")
  endif()
  include(\"${suites_file}\")
else()
  add_test([==[${target}.NOT_BUILT]==] \"${CMAKE_COMMAND}\" -E false)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
