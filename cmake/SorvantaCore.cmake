# The one static library that every program links: JUCE's modules (compiled
# once, here), the embedded resources and all of our shared code.

juce_add_binary_data(SorvantaResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_SOURCE_DIR}/resources/PARAMETERS.csv
        ${CMAKE_SOURCE_DIR}/resources/PREFERENCES.csv
        ${CMAKE_SOURCE_DIR}/resources/PresetCategories.xml)
set_target_properties(SorvantaResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(SorvantaCore STATIC
    model/Alerts.cpp
    model/AtomicFileWriter.cpp
    model/CsvTree.cpp
    model/DataLocations.cpp
    model/HostParameter.cpp
    model/MidiDevices.cpp
    model/ParametersManager.cpp
    model/PluginAudioProcessor.cpp
    model/PluginAudioProcessorMidi.cpp
    model/PluginFactory.cpp
    model/PreferenceTable.cpp
    model/SysexReader.cpp
    model/SystemMidiProvider.cpp
    model/ZelkInterprocessConnection.cpp
    porthandler/MidiPortHandler.cpp
    simulator/SimulatedSorvanta.cpp
    simulator/SimulatorPortProvider.cpp)

target_include_directories(SorvantaCore PUBLIC ${CMAKE_SOURCE_DIR})

set(SORVANTA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(SorvantaCore PUBLIC ${SORVANTA_JUCE_DEFINITIONS})

# Linking the module targets PRIVATE compiles their sources into this library;
# their include paths and definitions are re-exported so that the programs
# linking SorvantaCore see the same configuration without compiling JUCE again.
target_link_libraries(SorvantaCore
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
    PUBLIC
        SorvantaResources
        ZLIB::ZLIB
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::SORVANTA_AUDIO_CODECS)

target_compile_definitions(SorvantaCore INTERFACE
    $<TARGET_PROPERTY:SorvantaCore,COMPILE_DEFINITIONS>)
target_include_directories(SorvantaCore INTERFACE
    $<TARGET_PROPERTY:SorvantaCore,INCLUDE_DIRECTORIES>)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(Threads REQUIRED)
    find_package(ALSA QUIET)
    target_link_libraries(SorvantaCore PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
    if(ALSA_FOUND)
        target_link_libraries(SorvantaCore PUBLIC ALSA::ALSA)
    else()
        target_link_libraries(SorvantaCore PUBLIC asound)
    endif()
    find_package(Freetype QUIET)
    if(Freetype_FOUND)
        target_link_libraries(SorvantaCore PUBLIC Freetype::Freetype)
    endif()
    target_link_libraries(SorvantaCore PUBLIC fontconfig rt)
endif()
