# quorvel_add_layer(<folder-name> SOURCES <files...> [DEPENDS <layer targets...>])
# One static library per folder of src/, named quorvel_<folder-name>, that links
# only the layers it names. Which folder may include which is also written in
# scripts/include-edges.txt and checked by scripts/check-includes.
function(quorvel_add_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(quorvel_${name} STATIC ${L_SOURCES})
  target_link_libraries(quorvel_${name} PUBLIC ${L_DEPENDS})
  quorvel_set_warnings(quorvel_${name})
endfunction()
