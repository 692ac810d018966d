# Pictures of the item definitions' animation sets (Items\<prefix>01..04.bmp) and of the
# weapons' shot sets and belt icons (Weapon\Images\<name>01..02.bmp, Weapon\Icons\<name>.bmp),
# drawn by kr2items into KR2_DEMO_GENERATED_DIR. Included by demo/CMakeLists.txt above its
# pack step.

# Item picture prefix and drawing style.
foreach(pair gold|gold gemwhite|gem0 gemred|gem1 gemgreen|gem2 gemblue|gem3 gempurple|gem4
             keymain|key food|food surprise|surprise teleport|teleport)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 prefix)
  list(GET parts 1 style)
  set(outputs)
  foreach(frame 01 02 03 04)
    list(APPEND outputs ${KR2_DEMO_GENERATED_DIR}/Items/${prefix}${frame}.bmp)
    kr2_demo_generated(Items/${prefix}${frame}.bmp)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Items
    COMMAND kr2items item ${KR2_DEMO_GENERATED_DIR}/Items ${prefix} ${style}
    DEPENDS kr2items
    VERBATIM)
endforeach()

# Every weapon of the weapon table has a shot set under demo/kestrunde2/Weapon/Images/.
file(GLOB kr2_weapon_sets CONFIGURE_DEPENDS ${KR2_DEMO_SOURCE_DIR}/Weapon/Images/*.anm)
foreach(set IN LISTS kr2_weapon_sets)
  get_filename_component(name ${set} NAME_WE)
  set(outputs
    ${KR2_DEMO_GENERATED_DIR}/Weapon/Images/${name}01.bmp
    ${KR2_DEMO_GENERATED_DIR}/Weapon/Images/${name}02.bmp
    ${KR2_DEMO_GENERATED_DIR}/Weapon/Icons/${name}.bmp)
  kr2_demo_generated(Weapon/Images/${name}01.bmp Weapon/Images/${name}02.bmp
                     Weapon/Icons/${name}.bmp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KR2_DEMO_GENERATED_DIR}/Weapon/Images
            ${KR2_DEMO_GENERATED_DIR}/Weapon/Icons
    COMMAND kr2items weapon ${KR2_DEMO_GENERATED_DIR}/Weapon ${name}
    DEPENDS kr2items
    VERBATIM)
endforeach()
