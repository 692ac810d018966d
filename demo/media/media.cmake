# Media of the Kestrunde2 demo, generated into KR2_DEMO_GENERATED_DIR: the UTF-16 text
# table, the two TrueType fonts (copied from fonts-dejavu-core), the sound samples
# (synthesised and encoded by kr2media), the music modules and the arrow pictures.
# Included by demo/CMakeLists.txt above its pack step.

set(kr2_media_dir ${CMAKE_CURRENT_LIST_DIR})

# Text table.
add_custom_command(
  OUTPUT ${KR2_DEMO_GENERATED_DIR}/Texts/eng/str_eng.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Texts/eng
  COMMAND kr2media utf16 ${kr2_media_dir}/str_eng.txt ${KR2_DEMO_GENERATED_DIR}/Texts/eng/str_eng.txt
  DEPENDS kr2media ${kr2_media_dir}/str_eng.txt
  VERBATIM)
kr2_demo_generated(Texts/eng/str_eng.txt)

# Fonts.
find_file(KR2_FONT_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
find_file(KR2_FONT_REGULAR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
if(NOT KR2_FONT_BOLD OR NOT KR2_FONT_REGULAR)
  message(FATAL_ERROR "The demo data needs the DejaVu fonts (Debian package fonts-dejavu-core)")
endif()
foreach(pair "zepplin.ttf|${KR2_FONT_BOLD}" "tahoma.ttf|${KR2_FONT_REGULAR}")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  add_custom_command(
    OUTPUT ${KR2_DEMO_GENERATED_DIR}/fonts/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KR2_DEMO_GENERATED_DIR}/fonts/${name}
    DEPENDS ${source}
    VERBATIM)
  kr2_demo_generated(fonts/${name})
endforeach()

# Sound samples: file name and recipe.
foreach(sound fireball bat frog ghost spider blockshow blockblow blockhit teleport splash
              pickup cash chain chain2 gulls wave)
  add_custom_command(
    OUTPUT ${KR2_DEMO_GENERATED_DIR}/Sound/${sound}.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Sound
    COMMAND kr2media sound ${KR2_DEMO_GENERATED_DIR}/Sound/${sound}.ogg ${sound}
    DEPENDS kr2media
    VERBATIM)
  kr2_demo_generated(Sound/${sound}.ogg)
endforeach()

# Music modules: file name and variant.
foreach(pair "title|0" "forest|1" "shop|2")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 variant)
  add_custom_command(
    OUTPUT ${KR2_DEMO_GENERATED_DIR}/Music/${name}.mod
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Music
    COMMAND kr2media module ${KR2_DEMO_GENERATED_DIR}/Music/${name}.mod ${variant}
    DEPENDS kr2media
    VERBATIM)
  kr2_demo_generated(Music/${name}.mod)
endforeach()

# Arrow pictures of Items\ArrowRight.anm, ArrowLeft.anm and ArrowUp.anm.
foreach(dir r l u)
  set(outputs)
  foreach(frame 01 02 03 04)
    list(APPEND outputs ${KR2_DEMO_GENERATED_DIR}/Items/arrow${dir}${frame}.bmp)
    kr2_demo_generated(Items/arrow${dir}${frame}.bmp)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Items
    COMMAND kr2media arrow ${KR2_DEMO_GENERATED_DIR}/Items arrow${dir} ${dir}
    DEPENDS kr2media
    VERBATIM)
endforeach()
