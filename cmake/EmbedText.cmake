# kelvara_embed_text(<target> <function> <input file>)
# Compiles the bytes of <input file> into <target> as `std::string_view kelvara::<function>()`,
# declared in a header of the target. The text is regenerated when the file changes.
function(kelvara_embed_text target function input)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}"
                "-DFUNCTION=${function}" "-DHEADER=${ARGN}"
                -P "${PROJECT_SOURCE_DIR}/cmake/EmbedTextScript.cmake"
        DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedTextScript.cmake"
        COMMENT "Embedding ${input}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
