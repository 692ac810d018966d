# Pictures of the game screen, the panel, the episode map, the messages and the demo
# creatures, drawn by kr2gamepics into KR2_DEMO_GENERATED_DIR; their rectangle tables are
# plain sources under kestrunde2/. Included by demo/CMakeLists.txt above its pack step.
set(kr2_game_pictures
  fonts/digits.pcx panel/panel.bmp panel/PanelSprites.bmp map/cells.bmp map/gamemap.bmp
  map/message.bmp sprites/sprites.bmp explode.pcx Stars.bmp Pics/boss_hp.jpg
  Pics/boss_hpmax.jpg)
foreach(icon Bowl Hammer pin ring0011 ring0022 ring0033 ring0044 ring0055)
  list(APPEND kr2_game_pictures Shop/Icons/${icon}.bmp)
endforeach()
foreach(f 01 02 03 04 05 06 07 08 09 10)
  list(APPEND kr2_game_pictures Creatures/Orc/orc${f}.bmp)
endforeach()
list(APPEND kr2_game_pictures Creatures/Bat/bat01.bmp Creatures/Bat/bat02.bmp Lifts/Lift1.bmp)
set(kr2_game_outputs)
foreach(rel IN LISTS kr2_game_pictures)
  list(APPEND kr2_game_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_game_outputs}
  COMMAND kr2gamepics ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2gamepics
  COMMENT "Drawing the pictures of the Kestrunde2 game screen and panel"
  VERBATIM)
