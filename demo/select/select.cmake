# Pictures of the episode selection, episode completed and end screens, drawn by
# kr2selectpics into KR2_DEMO_GENERATED_DIR. Included by demo/CMakeLists.txt above its pack
# step.
set(kr2_select_pictures
  Pics/EpisodeFrame.bmp Pics/portrait1.jpg Pics/portrait2.jpg Pics/HappyEnd.jpg Particles.pcx)
set(kr2_select_outputs)
foreach(rel IN LISTS kr2_select_pictures)
  list(APPEND kr2_select_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_select_outputs}
  COMMAND kr2selectpics ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2selectpics
  COMMENT "Drawing the pictures of the Kestrunde2 episode selection and end screens"
  VERBATIM)
