# The asset tools' readers. The tools are not built in the fuzz configuration, so their
# reading code is compiled into the fuzz programs directly (it needs neither librsvg nor cairo).
set(QV_DARC_DIR ${CMAKE_SOURCE_DIR}/tools/darc)
qv_fuzzer(fuzz_darc
  SOURCES ${CMAKE_SOURCE_DIR}/tests/tools/darc/FuzzDarc.cpp
          ${QV_DARC_DIR}/DarFile.cpp ${QV_DARC_DIR}/Manifest.cpp ${QV_DARC_DIR}/Palette.cpp
  CORPUS ${QV_CORPUS}/fuzz_darc)
target_include_directories(fuzz_darc PRIVATE ${QV_DARC_DIR})

set(QV_SFXGEN_DIR ${CMAKE_SOURCE_DIR}/tools/sfxgen)
qv_fuzzer(fuzz_sfxgen
  SOURCES ${CMAKE_SOURCE_DIR}/tests/tools/sfxgen/FuzzSfxgen.cpp
          ${QV_SFXGEN_DIR}/Smf.cpp ${QV_SFXGEN_DIR}/Synth.cpp ${QV_SFXGEN_DIR}/Wave.cpp
  CORPUS ${QV_CORPUS}/fuzz_sfxgen)
target_include_directories(fuzz_sfxgen PRIVATE ${QV_SFXGEN_DIR})
