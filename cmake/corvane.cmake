# Helpers shared by the folders' CMakeLists.

# corvane_library(<target> [DEPS <project libraries>...] [THIRD_PARTY <libraries>...]
#                 [PUBLIC_THIRD_PARTY <libraries>...])
# One static library from every .cpp under the calling folder (recursively). Project libraries link
# PUBLIC: our headers include theirs. Third-party libraries link PRIVATE, so their include paths and
# flags stay inside the library (users still link them); PUBLIC_THIRD_PARTY is for the few whose
# headers a public header of ours includes.
function(corvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;THIRD_PARTY;PUBLIC_THIRD_PARTY" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # A folder whose first sources have not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_THIRD_PARTY} ${ARG_THIRD_PARTY})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_THIRD_PARTY})
  if(ARG_THIRD_PARTY)
    target_link_libraries(${target} PRIVATE ${ARG_THIRD_PARTY})
  endif()
endfunction()

# corvane_test_suite(<executable> [SOURCES <globs>...] [DEPS <targets>...] [LABELS <labels>...])
# One GoogleTest executable from the given globs, searched in the folder and its subfolders (default:
# every *.cpp), each test registered with CTest.
function(corvane_test_suite target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES *.cpp)
  endif()
  set(globs)
  foreach(g ${ARG_SOURCES})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/tools)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()
