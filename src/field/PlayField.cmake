# The play field and its actor kinds, beside the actor framework in the same library. The field
# is a scene and reaches sound, input, the display and the flow controller through the game
# object, so this library and the game's depend on each other (CMake links such static pairs).
target_sources(qv_field PRIVATE
  Ball.cpp Collision.cpp Overlays.cpp Path.cpp PlayField.cpp Player.cpp ShapeIndex.cpp
  StageObjects.cpp)
target_link_libraries(qv_field PUBLIC qv_game qv_stage qv_plexa qv_input)
