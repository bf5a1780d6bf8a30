# The window's pictures are drawn by a program at build time rather than kept
# as binary files. The generator links JUCE only, never the resources it
# produces, and the pictures are embedded with the tables in SorvantaResources.

add_executable(SorvantaArtworkGenerator
    tools/ArtworkGeneratorMain.cpp
    tools/ArtworkGenerator.cpp
    tools/PanelPainter.cpp)
target_sources(SorvantaArtworkGenerator PRIVATE tools/PreferencesPagePainter.cpp)
target_sources(SorvantaArtworkGenerator PRIVATE tools/ExtendedPagePainter.cpp tools/UnderTheHoodPagePainter.cpp)
target_sources(SorvantaArtworkGenerator PRIVATE tools/LibrarianPagePainter.cpp)
target_include_directories(SorvantaArtworkGenerator PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(SorvantaArtworkGenerator PRIVATE SorvantaJuce juce::juce_recommended_config_flags)

# The embedded faces keep their own file names in resources/fonts; the program
# knows them by the names of the faces they stand for.
set(SORVANTA_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
configure_file(${CMAKE_SOURCE_DIR}/resources/fonts/DSEG14Classic-BoldItalic.ttf
               ${SORVANTA_FONT_DIR}/Digital.ttf COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/fonts/LeagueSpartan-Bold.otf
               ${SORVANTA_FONT_DIR}/Futura.ttf COPYONLY)
set(SORVANTA_FONT_FILES ${SORVANTA_FONT_DIR}/Digital.ttf ${SORVANTA_FONT_DIR}/Futura.ttf)

set(SORVANTA_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork")
set(SORVANTA_ARTWORK_NAMES
    KnobAbig KnobBbig KnobAsmall KnobBsmall
    Chickenheadsmall3 Chickenheadbig3 Chickenheadbig8
    extendedpage_1_back pushbutton_rectangle_off pushbutton_rectangle_on
    arrowupOn12px arrowdownOn12px
    buttonsaveOff buttonsaveOn buttonsaveasOff buttonsaveasOn
    qzh_ledoff qzh_ledon
    mainpage_back switchsquarebigOff switchsquarebigOn)
list(APPEND SORVANTA_ARTWORK_NAMES
    prefspage_back
    buttonnotecalibrationstartOff buttonnotecalibrationstartOn
    buttonnotecalibrationstopOff buttonnotecalibrationstopOn
    buttonpitchcvcalibration1voff buttonpitchcvcalibration1von
    buttonpitchcvcalibration4voff buttonpitchcvcalibration4von
    buttonrestoredefaultcvcalibrationOff buttonrestoredefaultcvcalibrationOn
    buttonrestoredefaultcvmappingOff buttonrestoredefaultcvmappingOn
    buttonrestoredefaultglobalsettingsOff buttonrestoredefaultglobalsettingsOn
    arrowupOff arrowupOn arrowdownOff arrowdownOn)
list(APPEND SORVANTA_ARTWORK_NAMES
    underthehoodpage_1_back pushbutton_square_off pushbutton_square_on
    linked_yellow_label switchsquaresmallOff switchsquaresmallOn arrow_up arrow_down)
# The librarian's second up arrow shares the preferences arrow's file name, so
# it must come after it: the resources call it arrowupOff_png2.
list(APPEND SORVANTA_ARTWORK_NAMES
    librarianpage_final librarianpage_back switchrectangleOff switchrectangleOn
    x SliderCap BrowserFolder BrowserFolderSelected librarian/arrowupOff)
set(SORVANTA_ARTWORK_FILES)
foreach(name IN LISTS SORVANTA_ARTWORK_NAMES)
    list(APPEND SORVANTA_ARTWORK_FILES "${SORVANTA_ARTWORK_DIR}/${name}.png")
endforeach()

# LeakSanitizer would fail the build on the font library's caches.
add_custom_command(
    OUTPUT ${SORVANTA_ARTWORK_FILES}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:SorvantaArtworkGenerator> ${SORVANTA_ARTWORK_DIR} ${SORVANTA_FONT_DIR}
    DEPENDS SorvantaArtworkGenerator ${SORVANTA_FONT_FILES}
    COMMENT "Drawing the window's pictures"
    VERBATIM)
