# The stage files' loaders: map and project documents, packages with their packed streams,
# and save records.
set(QV_STAGE_FUZZ ${CMAKE_SOURCE_DIR}/tests/stage/fuzz)
foreach(target map project package saverecord)
  qv_fuzzer(fuzz_${target} SOURCES ${QV_STAGE_FUZZ}/fuzz_${target}.cpp DEPS qv_stage qv_headless
    CORPUS ${QV_CORPUS}/${target})
endforeach()
