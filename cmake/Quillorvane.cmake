# Shared build settings and helpers for every folder.

set(QV_WARNINGS -Wall -Wextra)
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
endif()

if(QV_SANITIZE)
  # The sanitizer build is there to run the tests: -O1 compiles in half the time of -O2 and
  # keeps the reports' stacks whole, and line tables are all the stack traces need.
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
  # GCC's flow analysis under the sanitizers' instrumentation reports uninitialised values in
  # the standard library's own std::function and std::regex that the ordinary build (which
  # keeps the warning) does not see.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QV_WARNINGS -Wno-maybe-uninitialized)
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # As for the sanitizer build: -O1 with line tables, the usual flags for fuzzing.
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
  # A smoke run must fail on undefined behaviour, not merely log it and pass.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the program and its data land in the build tree: the executable and data/,
# stages/ and manual/ side by side, exactly as the program looks for them.
set(QV_STAGE_DIR ${CMAKE_BINARY_DIR})
set(QV_DATA_OUT ${QV_STAGE_DIR}/data)
# build/tools/<name>/ is each tool's own build folder, so the programs go one level down.
set(QV_TOOLS_OUT ${CMAKE_BINARY_DIR}/tools)
set(QV_TOOLS_BIN ${QV_TOOLS_OUT}/bin)
set(QV_TESTS_OUT ${CMAKE_BINARY_DIR}/tests)

# qv_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(qv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# qv_soname(OUT MODULE LIBRARY): the soname of libLIBRARY (looked for beside the pkg-config
# MODULE's library folders) into OUT, for a library the program loads at run time rather than
# links.
function(qv_soname out module library)
  find_library(qv_soname_lib_${library} NAMES ${library} HINTS ${${module}_LIBRARY_DIRS})
  if(NOT qv_soname_lib_${library})
    message(FATAL_ERROR "lib${library} not found")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${qv_soname_lib_${library}}
    OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${dump}")
  if(failed OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no soname found in ${qv_soname_lib_${library}}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# qv_tool(name SOURCES ... [DEPS ...])
function(qv_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TOOLS_BIN})
endfunction()

# Test programs are compiled for a quick build rather than for speed (the code they test keeps
# the build's own optimisation): -O1 with line tables compiles in about half the time of -O2 -g.
set(QV_TEST_COMPILE_OPTIONS)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  set(QV_TEST_COMPILE_OPTIONS -O1 -g1)
endif()

# The leak check's suppressions, for every test program (only the sanitizer build reads them).
set(QV_LSAN_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")

# qv_test(name SOURCES ... [DEPS ...] [LABELS ...] [ENV ...] [WHOLE] [NO_PCH])
# A GoogleTest program registered with CTest under the label "unit" unless told otherwise, one
# CTest entry per test case (named "program.Suite.Case"), so that CTest reports each case and
# runs them side by side. WHOLE registers the program as one entry instead, for programs whose
# cases share costly set-up that a process per case would repeat. QV_TESTS_PER_CASE=OFF
# registers every program whole. The test framework's headers come precompiled from
# qv_test_support; NO_PCH is for programs whose dependencies bring macros of their own (the
# window toolkit's), under which the precompiled headers cannot be used.
include(GoogleTest)
option(QV_TESTS_PER_CASE "Register each GoogleTest case with CTest on its own" ON)
function(qv_test name)
  cmake_parse_arguments(A "WHOLE;NO_PCH" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS} ${QV_TEST_COMPILE_OPTIONS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} qv_test_support GTest::gtest GTest::gmock
    GTest::gtest_main)
  if(NOT A_NO_PCH)
    target_compile_options(${name} PRIVATE -pthread)
    target_precompile_headers(${name} REUSE_FROM qv_test_support)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TESTS_OUT})
  set(env "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QV_BUILD_DIR=${CMAKE_BINARY_DIR};${QV_LSAN_ENV};${A_ENV}")
  if(A_WHOLE OR NOT QV_TESTS_PER_CASE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "${env}")
  else()
    # The discovered cases' properties lose the separators of a list such as the environment,
    # so the variables are set by env(1), which runs the listing and every case.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# qv_fuzzer(name SOURCES ... [DEPS ...] CORPUS dir)
# With QV_FUZZ a libFuzzer program and a short smoke run over its seed corpus (label "fuzz").
# Without it, the same entry point linked to a small driver that feeds it every seed file,
# so the ordinary and sanitizer builds keep the seeds passing too.
set(QV_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz smoke run lasts")
function(qv_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TESTS_OUT}/fuzz)
  if(QV_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
        sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=${QV_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 '${work}' '${A_CORPUS}'"
        $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/SeedDriver.cpp)
    add_test(NAME ${name}.seeds COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name}.seeds PROPERTIES LABELS unit)
  endif()
endfunction()
