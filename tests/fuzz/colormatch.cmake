qv_fuzzer(fuzz_colormatch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_colormatch.cpp DEPS qv_plexa
  CORPUS ${QV_CORPUS}/colormatch)
