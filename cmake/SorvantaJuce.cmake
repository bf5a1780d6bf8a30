# JUCE's modules, compiled once into one static library that the shared code,
# the programs, the tests and the artwork generator all link.

add_library(SorvantaJuce STATIC)

set(SORVANTA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(SorvantaJuce PUBLIC ${SORVANTA_JUCE_DEFINITIONS})

# Linking the module targets PRIVATE compiles their sources into this library;
# their include paths and definitions are re-exported so that the targets
# linking SorvantaJuce see the same configuration without compiling JUCE again.
target_link_libraries(SorvantaJuce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
    PUBLIC
        ZLIB::ZLIB
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::SORVANTA_AUDIO_CODECS)

target_compile_definitions(SorvantaJuce INTERFACE
    $<TARGET_PROPERTY:SorvantaJuce,COMPILE_DEFINITIONS>)
target_include_directories(SorvantaJuce INTERFACE
    $<TARGET_PROPERTY:SorvantaJuce,INCLUDE_DIRECTORIES>)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(Threads REQUIRED)
    find_package(ALSA QUIET)
    target_link_libraries(SorvantaJuce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
    if(ALSA_FOUND)
        target_link_libraries(SorvantaJuce PUBLIC ALSA::ALSA)
    else()
        target_link_libraries(SorvantaJuce PUBLIC asound)
    endif()
    find_package(Freetype QUIET)
    if(Freetype_FOUND)
        target_link_libraries(SorvantaJuce PUBLIC Freetype::Freetype)
    endif()
    target_link_libraries(SorvantaJuce PUBLIC fontconfig rt)
endif()
