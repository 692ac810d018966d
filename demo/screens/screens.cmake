# Pictures of the title, menu, credits, options, shop and score screens, drawn by kr2screens into
# KR2_DEMO_GENERATED_DIR. Included by demo/CMakeLists.txt above its pack step.
set(kr2_screen_pictures Pics/title1.jpg Pics/menu1.jpg Pics/shop2.jpg Pics/Score.jpg logo.bmp)
set(kr2_screen_outputs)
foreach(rel IN LISTS kr2_screen_pictures)
  list(APPEND kr2_screen_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_screen_outputs}
  COMMAND kr2screens ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2screens
  COMMENT "Drawing the pictures of the Kestrunde2 screens"
  VERBATIM)
