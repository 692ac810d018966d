# The corona picture of the Kestrunde2 demo data, drawn by `kr2data corona`. Included by
# demo/CMakeLists.txt where generated Kestrunde2 demo files go.
add_custom_command(
  OUTPUT ${KR2_DEMO_GENERATED_DIR}/D3D/corona32.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/D3D
  COMMAND kr2data corona ${KR2_DEMO_GENERATED_DIR}/D3D/corona32.bmp
  DEPENDS kr2data
  COMMENT "Drawing D3D/corona32.bmp"
  VERBATIM)
kr2_demo_generated(D3D/corona32.bmp)
