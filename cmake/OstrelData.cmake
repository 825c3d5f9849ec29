# The data pipeline: data/ (authored, UTF-8) plus files that tools generate at
# build time are packed into ${OSTREL_RUN_DIR}/vexar.gob by tools/gobpack
# (see data/CMakeLists.txt).
#
# Generated data goes to ${OSTREL_GENDATA_DIR}, a folder that mirrors data/:
# a file written to ${OSTREL_GENDATA_DIR}/Sounds/x.xwb is packed as
# "data\Sounds\x.xwb", exactly as data/Sounds/x.xwb would be (a name present
# in both is an error). Declare each generator with one of:
#
#   ostrel_generated_data(NAME cards TARGET cardgen [ARGS ...] [DEPENDS ...])
#       runs  cardgen ${OSTREL_GENDATA_DIR} ARGS...
#   ostrel_generated_data(NAME sounds COMMAND soundgen --bank ${OSTREL_GENDATA_DIR}/Sounds/default.xwb
#                         [DEPENDS ...])
#       runs the command as given (a target name as its first word is the tool)
#
# whenever the tool or a DEPENDS file changes; the archive is re-packed after
# every run. OUTPUT_DIR (TARGET form) writes elsewhere, e.g. a loose folder
# of the run folder: OUTPUT_DIR ${OSTREL_RUN_DIR}/branding.
#
# A generator that already has its own custom target can instead hand over a
# folder mirroring data/ and what it makes:
#   ostrel_generated_data(NAME sounds ROOT <folder> OUTPUTS <files>... DEPENDS <its target>)

set(OSTREL_GENDATA_DIR ${CMAKE_BINARY_DIR}/gendata)
file(MAKE_DIRECTORY ${OSTREL_GENDATA_DIR})

function(ostrel_generated_data)
    cmake_parse_arguments(ARG "" "NAME;TARGET;OUTPUT_DIR;ROOT" "ARGS;COMMAND;DEPENDS;OUTPUTS" ${ARGN})
    if(NOT ARG_NAME)
        message(FATAL_ERROR "ostrel_generated_data needs NAME")
    endif()
    if(ARG_ROOT)
        # A generator with its own rules: pack its folder, wait for its targets.
        set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_ROOTS ${ARG_ROOT})
        set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_STAMPS ${ARG_OUTPUTS})
        foreach(dep IN LISTS ARG_DEPENDS)
            if(TARGET ${dep})
                set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_TARGETS ${dep})
            endif()
        endforeach()
        return()
    endif()
    if(NOT ARG_TARGET AND NOT ARG_COMMAND)
        message(FATAL_ERROR "ostrel_generated_data needs TARGET, COMMAND or ROOT")
    endif()
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${OSTREL_GENDATA_DIR})
    endif()
    set(stamp ${CMAKE_BINARY_DIR}/gendata-stamps/${ARG_NAME}.stamp)
    if(ARG_COMMAND)
        set(run ${ARG_COMMAND})
        list(GET ARG_COMMAND 0 tool)
        if(TARGET ${tool})
            list(APPEND ARG_DEPENDS ${tool})
        endif()
    else()
        set(run $<TARGET_FILE:${ARG_TARGET}> ${ARG_OUTPUT_DIR} ${ARG_ARGS})
        list(APPEND ARG_DEPENDS ${ARG_TARGET})
    endif()
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR} ${CMAKE_BINARY_DIR}/gendata-stamps
        COMMAND ${run}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${ARG_DEPENDS}
        COMMENT "Generating data: ${ARG_NAME}"
        VERBATIM)
    add_custom_target(gendata_${ARG_NAME} DEPENDS ${stamp})
    set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_STAMPS ${stamp})
    set_property(GLOBAL APPEND PROPERTY OSTREL_GENERATED_DATA_TARGETS gendata_${ARG_NAME})
endfunction()
