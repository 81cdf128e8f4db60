# The settings file's reader (what of a damaged settings.ini can be read). It needs only the
# toolkit's base library, so it is built from its source here, where the program is not built.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
qv_fuzzer(fuzz_settings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings.cpp ${CMAKE_SOURCE_DIR}/src/app/WxSettingsStore.cpp
  DEPS qv_base ${wxWidgets_LIBRARIES}
  CORPUS ${QV_CORPUS}/settings)
target_include_directories(fuzz_settings SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(fuzz_settings PRIVATE ${wxWidgets_DEFINITIONS})
target_compile_options(fuzz_settings PRIVATE ${wxWidgets_CXX_FLAGS})
