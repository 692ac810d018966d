# The demo episode's element pictures, drawn by `kr2data element-pictures`, and its levels,
# compiled from the text levels beside this file by `kr2data level-compile`. Included by
# demo/CMakeLists.txt above its pack step.
set(kr2_element_pictures
  Elements/Castle/Back01.jpg Elements/Castle/Wall01.jpg Elements/Castle/Brick01.jpg
  Elements/Castle/Block01.jpg Elements/Castle/Ladder01.jpg Elements/Castle/Ladder01a.jpg
  Elements/Castle/Water01.jpg Elements/Castle/Water01a.jpg Elements/Castle/Lava01.jpg
  Elements/Castle/Lava01a.jpg Elements/Castle/GateOpen.jpg
  Elements/Castle/GateClosed.jpg Elements/Torch.jpg Elements/Torcha.jpg
  Elements/Spikes.jpg Elements/Spikesa.jpg)
set(kr2_element_picture_outputs)
foreach(rel IN LISTS kr2_element_pictures)
  list(APPEND kr2_element_picture_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_element_picture_outputs}
  COMMAND kr2data element-pictures ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2data
  COMMENT "Drawing the element pictures of the demo episode"
  VERBATIM)

file(GLOB kr2_level_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/Level_*.txt)
foreach(source IN LISTS kr2_level_sources)
  get_filename_component(episode_dir ${source} DIRECTORY)
  get_filename_component(episode ${episode_dir} NAME)
  get_filename_component(stem ${source} NAME_WE)
  set(rel Levels/${episode}/${stem})
  add_custom_command(
    OUTPUT ${KR2_DEMO_GENERATED_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Levels/${episode}
    COMMAND kr2data level-compile ${source} ${KR2_DEMO_GENERATED_DIR}/${rel}
    DEPENDS kr2data ${source}
    COMMENT "Compiling the demo level ${rel}"
    VERBATIM)
  kr2_demo_generated(${rel})
endforeach()

# The lift picture every lift of the demo episode draws ("Lift name" is empty, so "Lift1")
# is drawn with the game screen's pictures (demo/game/game.cmake).
