# The [Controls] group of the settings: key and pad input lists of the four buttons.
qv_fuzzer(fuzz_controls SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_controls.cpp DEPS qv_input
  CORPUS ${QV_CORPUS}/controls)
