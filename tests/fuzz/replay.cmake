# The replay reader (input replays recorded by the program and by qvsim).
qv_fuzzer(fuzz_replay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_replay.cpp DEPS qv_input
  CORPUS ${QV_CORPUS}/replay)
