# A host's own copy of JUCE's modules, compiled with VST3 hosting switched on,
# for the host tests (tests/host) and the editor-opening measurement
# (tools/EditorOpenHost.cpp). It shares no code with the plug-ins, so a host
# built on it sees only what a real host sees.

add_library(SorvantaHostJuce STATIC)
target_link_libraries(SorvantaHostJuce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags
    PUBLIC
        ZLIB::ZLIB
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(SorvantaHostJuce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_compile_definitions(SorvantaHostJuce INTERFACE
    $<TARGET_PROPERTY:SorvantaHostJuce,COMPILE_DEFINITIONS>)
target_include_directories(SorvantaHostJuce INTERFACE
    $<TARGET_PROPERTY:SorvantaHostJuce,INCLUDE_DIRECTORIES>)
find_package(Threads REQUIRED)
target_link_libraries(SorvantaHostJuce PUBLIC Threads::Threads ${CMAKE_DL_LIBS} fontconfig rt)
find_package(Freetype QUIET)
if(Freetype_FOUND)
    target_link_libraries(SorvantaHostJuce PUBLIC Freetype::Freetype)
endif()
