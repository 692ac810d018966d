# Pictures of the shop and the slot machine, drawn by kr2shoppics into
# KR2_DEMO_GENERATED_DIR; the product list "Shop\Shop.ini" and the heroes' InShop.ini are
# plain sources under kestrunde2/. Included by demo/CMakeLists.txt above its pack step.
set(kr2_shop_pictures Shop/board.bmp Shop/Shelf.bmp Pics/Slot.jpg Shop/SlotMachine/chain.bmp)
foreach(name axe fireball crescent ice arrows chopper life pendant)
  list(APPEND kr2_shop_pictures Shop/${name}.bmp)
endforeach()
foreach(f 1 2 3 4 5 6)
  list(APPEND kr2_shop_pictures Shop/SlotMachine/pic0${f}.bmp)
endforeach()
set(kr2_shop_outputs)
foreach(rel IN LISTS kr2_shop_pictures)
  list(APPEND kr2_shop_outputs ${KR2_DEMO_GENERATED_DIR}/${rel})
  kr2_demo_generated(${rel})
endforeach()
add_custom_command(
  OUTPUT ${kr2_shop_outputs}
  COMMAND kr2shoppics ${KR2_DEMO_GENERATED_DIR}
  DEPENDS kr2shoppics
  COMMENT "Drawing the pictures of the Kestrunde2 shop and slot machine"
  VERBATIM)
