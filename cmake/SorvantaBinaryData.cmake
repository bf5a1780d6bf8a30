# JUCE's juce_add_binary_data, for inputs that are built: JUCE's version wants
# every input to exist at configure time and depends only on the list of
# names, so a redrawn picture would never reach the program. This one runs the
# same juceaide step and depends on the files themselves.

function(sorvanta_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})

    list(LENGTH ARG_SOURCES count)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
    file(MAKE_DIRECTORY ${folder})

    set(outputs "${folder}/${ARG_HEADER_NAME}")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
    endforeach()

    # Written only when the list changes: a fresh time stamp on every
    # configure would embed everything again and relink every program.
    string(REPLACE ";" "\n" names "${ARG_SOURCES}")
    set(input_list "${folder}/input_file_list")
    file(CONFIGURE OUTPUT "${input_list}" CONTENT "${names}\n" @ONLY)

    # juceaide leaves a file it would write unchanged as it was, older than the
    # inputs, so the step would run on every build: the touch marks them done.
    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" ${folder} "${input_list}"
        COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${outputs}
        DEPENDS "${input_list}" ${ARG_SOURCES}
        COMMENT "Embedding the resources in ${target}"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE ${folder})
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(ARG_HEADER_NAME STREQUAL "BinaryData.h")
        target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
    endif()
endfunction()
