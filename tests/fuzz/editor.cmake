# The stage editor's readers: the stage and project texts, and stage sets opened for editing.
set(QV_EDITOR_FUZZ ${CMAKE_SOURCE_DIR}/tests/editor/fuzz)
foreach(target stagetext projecttext setdocument)
  qv_fuzzer(fuzz_${target} SOURCES ${QV_EDITOR_FUZZ}/fuzz_${target}.cpp DEPS qv_editor
    CORPUS ${QV_CORPUS}/${target})
  target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/stage/fuzz)
endforeach()
