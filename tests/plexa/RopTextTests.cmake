# The text tests (the colour-table and colour-search tests are in plexa_tests). They write
# their contact sheet through Cairo, so they link it themselves.
file(GLOB QV_TEXT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Text*Test.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_TEXT_TESTS_CAIRO REQUIRED IMPORTED_TARGET cairo)
qv_test(plexa_text_tests SOURCES ${QV_TEXT_TESTS} DEPS qv_plexa PkgConfig::QV_TEXT_TESTS_CAIRO)
# The colour search once more on its 128-bit walk, which processors without AVX2 take.
add_test(NAME plexa_tests.narrow_colour_walk COMMAND plexa_tests --gtest_filter=ColorMatch*:Rop*)
set_tests_properties(plexa_tests.narrow_colour_walk PROPERTIES LABELS unit
  ENVIRONMENT "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QV_BUILD_DIR=${CMAKE_BINARY_DIR};QV_COLORMATCH_WIDTH=128")
