# The data pipeline: data/ (authored, UTF-8) plus files that tools generate at
# build time are packed into ${OSTREL_RUN_DIR}/vexar.gob by tools/gobpack.
#
# Generated data. A generator is an executable target run as
#     <tool> <OUTPUT_DIR> <ARGS...>
# whenever the tool or one of its DEPENDS changes:
#
#     ostrel_generated_data(NAME cardart TARGET cardart-generator
#                           [OUTPUT_DIR <dir>] [ARGS ...] [DEPENDS <files>...])
#
# OUTPUT_DIR defaults to ${OSTREL_GENDATA_DIR}, a folder that mirrors data/:
# a file the tool writes to ${OSTREL_GENDATA_DIR}/textures/x.png is packed as
# "data\textures\x.png", exactly as data/textures/x.png would be (a name
# present in both is an error). To fill a loose folder of the run folder
# instead, pass OUTPUT_DIR ${OSTREL_RUN_DIR}/branding (or musik, Wallpapers).
# The archive is re-packed after every run of any generator.

set(OSTREL_GENDATA_DIR ${CMAKE_BINARY_DIR}/gendata)
file(MAKE_DIRECTORY ${OSTREL_GENDATA_DIR})

function(ostrel_generated_data)
    cmake_parse_arguments(ARG "" "NAME;TARGET;OUTPUT_DIR" "ARGS;DEPENDS" ${ARGN})
    if(NOT ARG_NAME OR NOT ARG_TARGET)
        message(FATAL_ERROR "ostrel_generated_data needs NAME and TARGET")
    endif()
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${OSTREL_GENDATA_DIR})
    endif()
    set(stamp ${CMAKE_BINARY_DIR}/gendata-stamps/${ARG_NAME}.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR} ${CMAKE_BINARY_DIR}/gendata-stamps
        COMMAND $<TARGET_FILE:${ARG_TARGET}> ${ARG_OUTPUT_DIR} ${ARG_ARGS}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${ARG_TARGET} ${ARG_DEPENDS}
        COMMENT "Generating data: ${ARG_NAME}"
        VERBATIM)
    add_custom_target(gendata_${ARG_NAME} DEPENDS ${stamp})
    set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_STAMPS ${stamp})
    set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_TARGETS gendata_${ARG_NAME})
endfunction()
