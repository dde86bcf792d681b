# kelvara_picture_strips(<target> <family>...)
# Renders each picture family resources/pictures/<family> (SVG pictures and the index table
# pictures.txt) into the strips <family>_16/24/32/96.png with kelvara_render_picture_strips,
# and compiles the strips into <target> as the Qt resources :/pictures/<family>_<height>.png
# (registered by Q_INIT_RESOURCE(pictures)). The strips are rendered again when a picture,
# the table or the tool changes.
function(kelvara_picture_strips target)
    find_package(Qt6 REQUIRED COMPONENTS Core)
    set(outdir "${CMAKE_CURRENT_BINARY_DIR}/pictures")
    set(entries "")
    foreach(family IN LISTS ARGN)
        set(folder "${PROJECT_SOURCE_DIR}/resources/pictures/${family}")
        file(GLOB svgs CONFIGURE_DEPENDS "${folder}/*.svg")
        set(outputs "")
        foreach(height 16 24 32 96)
            list(APPEND outputs "${outdir}/${family}_${height}.png")
            string(APPEND entries
                   "    <file alias=\"${family}_${height}.png\">${outdir}/${family}_${height}.png</file>\n")
        endforeach()
        # The tool may be built with sanitizers; Qt keeps some memory to the end of a run.
        add_custom_command(
            OUTPUT ${outputs}
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
            COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                    "$<TARGET_FILE:kelvara_render_picture_strips>" "${folder}" "${outdir}" "${family}"
            DEPENDS kelvara_render_picture_strips "${folder}/pictures.txt" ${svgs}
            COMMENT "Rendering the picture strips of ${family}"
            VERBATIM)
    endforeach()
    set(qrc "${CMAKE_CURRENT_BINARY_DIR}/pictures.qrc")
    file(CONFIGURE OUTPUT "${qrc}"
         CONTENT "<RCC>\n  <qresource prefix=\"/pictures\">\n${entries}  </qresource>\n</RCC>\n")
    qt6_add_resources(sources "${qrc}")
    target_sources(${target} PRIVATE ${sources})
endfunction()

# kelvara_vector_pictures(<target>)
# Compiles every SVG picture of resources/vectors into <target> as the Qt resource
# :/vectors/<name>.svg (registered by Q_INIT_RESOURCE(vectors)), loaded by name and drawn at
# any size at run time.
function(kelvara_vector_pictures target)
    find_package(Qt6 REQUIRED COMPONENTS Core)
    file(GLOB svgs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/vectors/*.svg")
    set(entries "")
    foreach(svg IN LISTS svgs)
        get_filename_component(name "${svg}" NAME)
        string(APPEND entries "    <file alias=\"${name}\">${svg}</file>\n")
    endforeach()
    set(qrc "${CMAKE_CURRENT_BINARY_DIR}/vectors.qrc")
    file(CONFIGURE OUTPUT "${qrc}"
         CONTENT "<RCC>\n  <qresource prefix=\"/vectors\">\n${entries}  </qresource>\n</RCC>\n")
    qt6_add_resources(sources "${qrc}")
    target_sources(${target} PRIVATE ${sources})
endfunction()
