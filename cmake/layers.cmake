# Each folder of src/ is a layer, a library of its own that sees only its own folder and the
# folders of the layers it links. An include names the layer's folder ("foundation/console.h").
# A layer's include root, in the build tree, holds a link to its folder alone, and linking a
# layer passes its root on; so an include of a layer above names a folder that no root of the
# including layer holds, and the build fails there.
function(marutebo_layer target)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
