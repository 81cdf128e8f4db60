# The sound side's loaders: pack files with their scrambling, and Standard MIDI Files as the
# looping player gets them.
qv_fuzzer(fuzz_yanepack SOURCES ${CMAKE_SOURCE_DIR}/tests/audio/FuzzYanePack.cpp
  DEPS qv_audio CORPUS ${QV_CORPUS}/yanepack)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_FUZZ_FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
qv_fuzzer(fuzz_midifile SOURCES ${CMAKE_SOURCE_DIR}/tests/audio/FuzzMidiFile.cpp
  DEPS qv_audio PkgConfig::QV_FUZZ_FLUIDSYNTH CORPUS ${QV_CORPUS}/midifile)
