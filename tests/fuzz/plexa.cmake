# Pattern archives: registering arbitrary bytes, then drawing and editing what was registered.
qv_fuzzer(fuzz_plexa_dar SOURCES ${CMAKE_SOURCE_DIR}/tests/plexa/FuzzDar.cpp DEPS qv_plexa
  CORPUS ${QV_CORPUS}/plexa_dar)
