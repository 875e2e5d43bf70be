# Compiles a file's bytes into a target as `veltane::resources::<symbol>` (a std::string_view).
# The source is regenerated whenever the file changes, so edits need no re-configure.
set(VELTANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(veltane_embed target symbol file)
  set(out ${CMAKE_BINARY_DIR}/generated/embed_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${VELTANE_EMBED_SCRIPT}
    DEPENDS ${file} ${VELTANE_EMBED_SCRIPT}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
