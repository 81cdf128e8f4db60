# The play field and its actor kinds, on the game tests' headless game.
qv_test(playfield_tests SOURCES PlayFieldTest.cpp ActorKindsTest.cpp DEPS qv_field)
