# The play field and its actor kinds, on the game tests' headless game.
qv_test(playfield_tests SOURCES PlayFieldTest.cpp ActorKindsTest.cpp ShapeIndexTest.cpp DEPS qv_field)
# The order of a tick's updates where it shows.
qv_test(playfield_order_tests SOURCES UpdateOrderTest.cpp DEPS qv_field)

# Fixture stages drawn with the real patterns and written as PNG files for looking at.
find_package(ZLIB REQUIRED)
qv_test(playfield_frames_tests SOURCES FieldFramesTest.cpp DEPS qv_field ZLIB::ZLIB)
