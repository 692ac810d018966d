# The loading screen, the help pages and the episode list of the Kestrunde2 demo, generated
# into KR2_DEMO_GENERATED_DIR: the pictures and figure frames drawn by kr2episodepics, and
# the nine help texts written as UTF-16 by kr2media from hp1.txt .. hp9.txt here. The
# episode lists and the figures' Creature.ini files are plain sources under kestrunde2/.
# Included by demo/CMakeLists.txt above its pack step.
set(kr2_episode_dir ${CMAKE_CURRENT_LIST_DIR})

set(kr2_episode_pictures
  Pics/Loading.jpg Pics/ProgressBar1.jpg Pics/ProgressBar2.jpg Pics/tollum.jpg
  Pics/help1.bmp Pics/help8.jpg Pics/help9.bmp
  Levels/Castle/image.jpg Levels/Forest/image.jpg)
foreach(icon pin bowl hammer astrolab01 map ring0011 ring0022 ring0033 ring0044 ring0055)
  list(APPEND kr2_episode_pictures Shop/${icon}.bmp)
endforeach()
foreach(f 1 2 3 4)
  list(APPEND kr2_episode_pictures Creatures/Vivarus/keep0${f}.bmp)
endforeach()
foreach(hero Dwarf1 Dwarf2)
  foreach(f 1 2 3 4 5 6 7 8)
    list(APPEND kr2_episode_pictures Creatures/${hero}/walk0${f}.bmp)
  endforeach()
  foreach(f 1 2 3 4 5 6)
    list(APPEND kr2_episode_pictures Creatures/${hero}/strike0${f}.bmp)
  endforeach()
endforeach()

set(kr2_episode_outputs)
foreach(rel IN LISTS kr2_episode_pictures)
  list(APPEND kr2_episode_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_episode_outputs}
  COMMAND kr2episodepics ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2episodepics
  COMMENT "Drawing the pictures of the Kestrunde2 loading and help screens"
  VERBATIM)

foreach(page 1 2 3 4 5 6 7 8 9)
  add_custom_command(
    OUTPUT ${KR2_DEMO_GENERATED_DIR}/Texts/eng/hp${page}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Texts/eng
    COMMAND kr2media utf16 ${kr2_episode_dir}/hp${page}.txt ${KR2_DEMO_GENERATED_DIR}/Texts/eng/hp${page}.txt
    DEPENDS kr2media ${kr2_episode_dir}/hp${page}.txt
    VERBATIM)
  kr2_demo_generated(Texts/eng/hp${page}.txt)
endforeach()
