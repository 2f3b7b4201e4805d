# quorvel_add_asset_bundle(TARGET <name> INPUT_DIR <dir> [DEPENDS <target-or-file>...])
#
# Makes the static library <name> holding the page bundle of <dir>: every file
# brotli-compressed, the perfect-hash index over the paths and the script
# hashes of the policy. Link it and include "<name>.h" for the accessor
#   const quorvel::context::AssetRecord& quorvel::assets::<name>();
# (<name> made a C identifier). DEPENDS names what produces <dir> (the page's
# build target); the bundle is remade when any file in <dir> changes.
function(quorvel_add_asset_bundle)
  cmake_parse_arguments(B "" "TARGET;INPUT_DIR" "DEPENDS" ${ARGN})
  if(NOT B_TARGET OR NOT B_INPUT_DIR)
    message(FATAL_ERROR "quorvel_add_asset_bundle needs TARGET and INPUT_DIR")
  endif()
  string(MAKE_C_IDENTIFIER "${B_TARGET}" symbol)
  get_filename_component(input "${B_INPUT_DIR}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${B_TARGET}_bundle")
  set(outputs "${out}/${symbol}.cpp" "${out}/${symbol}.S" "${out}/${symbol}.bin" "${out}/${symbol}.h")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND quorvel_bundle_assets --input "${input}" --output-dir "${out}" --name "${symbol}"
            --quality "${QUORVEL_ASSET_BROTLI_QUALITY}" --depfile "${out}/${symbol}.d"
    DEPENDS quorvel_bundle_assets ${B_DEPENDS}
    DEPFILE "${out}/${symbol}.d"
    COMMENT "Bundling the page assets of ${B_INPUT_DIR}"
    VERBATIM)
  add_library(${B_TARGET} STATIC "${out}/${symbol}.cpp" "${out}/${symbol}.S")
  set_source_files_properties("${out}/${symbol}.S" PROPERTIES OBJECT_DEPENDS "${out}/${symbol}.bin")
  target_include_directories(${B_TARGET} PUBLIC "${out}")
  target_link_libraries(${B_TARGET} PUBLIC quorvel_core)
endfunction()
