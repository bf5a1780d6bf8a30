# JUCE's modules as every build compiles them: Debian's copy
# (juce-modules-source) with the fixes of cmake/juce-patches applied, copied
# into <build folder>/juce/modules at configure time. The rest of Debian's
# JUCE package (juceaide, its CMake functions) is used as it is: its package
# file is read and only the modules' folder changed.
#
# The copy lies at the same place relative to every build folder, so ccache
# (base_dir) finds the same compile lines from any worktree or build folder.
# It is made again only when a patch or Debian's copy changes: configuring
# depends on every patch's content, so a build after a patch was edited
# configures again and makes a new copy.

set(SORVANTA_DEBIAN_JUCE_MODULES "/usr/share/juce/modules")
find_file(SORVANTA_DEBIAN_JUCE_CONFIG JUCEConfig.cmake
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 /usr/lib/cmake/JUCE-7.0.5
    NO_DEFAULT_PATH)
if(NOT SORVANTA_DEBIAN_JUCE_CONFIG OR NOT EXISTS "${SORVANTA_DEBIAN_JUCE_MODULES}/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE 7.0.5 from Debian (juce-modules-source) is missing: run scripts/install-deps.sh")
endif()

find_program(SORVANTA_PATCH patch REQUIRED)
# No fuzz: a hunk whose context is not exactly there fails the configure
# rather than landing where a changed Debian copy happens to look alike.
set(SORVANTA_PATCH_OPTIONS -p1 --forward --batch --no-backup-if-mismatch --fuzz=0)
set(SORVANTA_JUCE_DIR "${CMAKE_BINARY_DIR}/juce")
set(SORVANTA_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

function(sorvanta_copy_juce_modules)
    # The glob sees patches added or removed; the property, a patch edited.
    file(GLOB patches CONFIGURE_DEPENDS "${SORVANTA_JUCE_PATCH_DIR}/*.patch")
    list(SORT patches)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # What the copy is made from: the patches' text, how they are applied,
    # and Debian's files (names, sizes and times, which a package update
    # changes).
    string(REPLACE ";" " " origin "patch ${SORVANTA_PATCH_OPTIONS}\n")
    foreach(patch IN LISTS patches)
        file(SHA256 "${patch}" hash)
        get_filename_component(name "${patch}" NAME)
        string(APPEND origin "${name} ${hash}\n")
    endforeach()
    file(GLOB_RECURSE debian_files LIST_DIRECTORIES false RELATIVE "${SORVANTA_DEBIAN_JUCE_MODULES}"
         "${SORVANTA_DEBIAN_JUCE_MODULES}/*")
    list(SORT debian_files)
    set(listing "")
    foreach(f IN LISTS debian_files)
        file(TIMESTAMP "${SORVANTA_DEBIAN_JUCE_MODULES}/${f}" time "%s" UTC)
        file(SIZE "${SORVANTA_DEBIAN_JUCE_MODULES}/${f}" size)
        string(APPEND listing "${f} ${time} ${size}\n")
    endforeach()
    string(SHA256 listing_hash "${listing}")
    string(APPEND origin "${SORVANTA_DEBIAN_JUCE_MODULES} ${listing_hash}\n")

    set(stamp "${SORVANTA_JUCE_DIR}/origin.txt")
    set(previous "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
    endif()
    if(previous STREQUAL origin)
        return()
    endif()

    message(STATUS "Copying JUCE's modules from ${SORVANTA_DEBIAN_JUCE_MODULES} and applying cmake/juce-patches")
    set(fresh "${SORVANTA_JUCE_DIR}.new")
    file(REMOVE_RECURSE "${fresh}")
    file(MAKE_DIRECTORY "${fresh}")
    # cp gives the copies the time of copying, so a file that a patch no
    # longer changes is compiled again too.
    execute_process(COMMAND cp -R "${SORVANTA_DEBIAN_JUCE_MODULES}" "${fresh}/modules"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Could not copy ${SORVANTA_DEBIAN_JUCE_MODULES}")
    endif()
    foreach(patch IN LISTS patches)
        execute_process(COMMAND "${SORVANTA_PATCH}" ${SORVANTA_PATCH_OPTIONS} -i "${patch}"
                        WORKING_DIRECTORY "${fresh}/modules"
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to ${SORVANTA_DEBIAN_JUCE_MODULES}:\n${output}")
        endif()
    endforeach()
    file(WRITE "${fresh}/origin.txt" "${origin}")
    file(REMOVE_RECURSE "${SORVANTA_JUCE_DIR}")
    file(RENAME "${fresh}" "${SORVANTA_JUCE_DIR}")
endfunction()

sorvanta_copy_juce_modules()

# Debian's package file with the modules' folder changed to the copy.
get_filename_component(sorvanta_debian_juce_cmake "${SORVANTA_DEBIAN_JUCE_CONFIG}" DIRECTORY)
file(READ "${SORVANTA_DEBIAN_JUCE_CONFIG}" sorvanta_debian_config)
string(REPLACE "${SORVANTA_DEBIAN_JUCE_MODULES}" "${SORVANTA_JUCE_DIR}/modules" sorvanta_config "${sorvanta_debian_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${sorvanta_debian_juce_cmake}" sorvanta_config "${sorvanta_config}")
if(sorvanta_config STREQUAL sorvanta_debian_config)
    message(FATAL_ERROR "${SORVANTA_DEBIAN_JUCE_CONFIG} does not name ${SORVANTA_DEBIAN_JUCE_MODULES}")
endif()
file(WRITE "${SORVANTA_JUCE_DIR}/cmake/JUCEConfig.cmake" "${sorvanta_config}")
include("${SORVANTA_JUCE_DIR}/cmake/JUCEConfig.cmake")
