# The colour-mixing tables, colour matching and text tests. The text tests write their
# contact sheet through Cairo, so they link it themselves.
file(GLOB QV_ROPTEXT_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Rop*Test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ColorMatch*Test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Text*Test.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_ROPTEXT_CAIRO REQUIRED IMPORTED_TARGET cairo)
qv_test(plexa_roptext_tests SOURCES ${QV_ROPTEXT_TESTS} DEPS qv_plexa PkgConfig::QV_ROPTEXT_CAIRO)
