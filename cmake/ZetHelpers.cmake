# Small helpers so that each subsystem's tests, benchmarks and fuzz targets take one line each.

function(zet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# zet_add_test_suite(NAME SOURCES... [LIBS ...]): one GoogleTest executable, registered with CTest.
# Tests run from the source tree's tests/ folder so that relative data paths are stable.
function(zet_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE zetmatrix_static GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ZET_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  zet_warnings(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# zet_add_benchmark(NAME SOURCES... [LIBS ...]): one Google Benchmark program.
function(zet_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE zetmatrix_static benchmark::benchmark ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ZET_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  zet_warnings(${name})
endfunction()

# zet_add_fuzzer(NAME SOURCE [MORE SOURCES...]): one libFuzzer target (clang only, ZET_BUILD_FUZZ=ON).
function(zet_add_fuzzer name source)
  add_executable(${name} ${source} ${ARGN})
  target_link_libraries(${name} PRIVATE zetmatrix_static)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
endfunction()

# Adds every immediate subfolder of the current source dir that has a CMakeLists.txt.
function(zet_add_subsystem_dirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
