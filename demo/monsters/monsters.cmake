# The monster species of the demo's second episode: their frames and animation files, drawn
# and written by kr2monsterpics into KR2_DEMO_GENERATED_DIR (the orc's and the bat's come
# from kr2gamepics); their Defweapon.ini files are plain sources under kestrunde2/.
# The same tool draws the episode's own element pictures. Included by demo/CMakeLists.txt
# above its pack step.
set(kr2_monster_folders
  Pikeman Skeleton Fish Archer Dendroid Zealot Spider Snake Frog Lepr WoodArcher Bee Ghost Fly
  -bb-/Gribarus Helicopter -bb-/Golem -bb-/Knight -bb-/Golem2)
set(kr2_monster_outputs)
foreach(folder IN LISTS kr2_monster_folders)
  set(files Creatures/${folder}/Creature.ini)
  foreach(f 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20)
    list(APPEND files Creatures/${folder}/f${f}.bmp)
  endforeach()
  foreach(rel IN LISTS files)
    list(APPEND kr2_monster_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
    kr2_demo_generated(${rel})
  endforeach()
endforeach()
foreach(rel Elements/Forest/Back02.jpg Elements/Forest/Earth01.jpg Elements/Forest/Log01.jpg)
  list(APPEND kr2_monster_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_monster_outputs}
  COMMAND kr2monsterpics ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2monsterpics
  COMMENT "Drawing the monster species of the Kestrunde2 demo"
  VERBATIM)
