# The two plug-in deliverables, built from the same sources: the effect
# "Sorvanta Editor" and the instrument "Sorvanta Editor-VI". All of their code
# is in SorvantaCore; the targets only add JUCE's format wrappers.

set(SORVANTA_PLUGIN_FORMATS VST3)

# VST 2.4-compatible builds use Debian's free headers (fst): JUCE includes
# pluginterfaces/vst2.x/aeffect.h, so a folder in the build tree maps that
# path onto fst's headers.
find_path(SORVANTA_FST_INCLUDE_DIR pluginterfaces/fst/aeffect.h)
if(SORVANTA_FST_INCLUDE_DIR)
    set(SORVANTA_VST2_SDK "${CMAKE_BINARY_DIR}/vst2sdk")
    file(MAKE_DIRECTORY "${SORVANTA_VST2_SDK}/pluginterfaces")
    file(CREATE_LINK "${SORVANTA_FST_INCLUDE_DIR}/pluginterfaces/fst"
         "${SORVANTA_VST2_SDK}/pluginterfaces/vst2.x" SYMBOLIC)
    juce_set_vst2_sdk_path("${SORVANTA_VST2_SDK}")
    target_compile_definitions(juce_vst2_sdk INTERFACE FST_DONT_DEPRECATE_UNKNOWN=1)
    target_compile_options(juce_vst2_sdk INTERFACE -Wno-cpp)   # fst marks its own open questions
    list(APPEND SORVANTA_PLUGIN_FORMATS VST)
endif()

# Audio Unit and AAX need Apple's and Avid's SDKs, which exist only there.
if(APPLE)
    list(APPEND SORVANTA_PLUGIN_FORMATS AU)
endif()
if(SORVANTA_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${SORVANTA_AAX_SDK_PATH}")
    list(APPEND SORVANTA_PLUGIN_FORMATS AAX)
endif()

function(sorvanta_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_CODE;IS_SYNTH;AU_MAIN_TYPE;AU_EXPORT_PREFIX;VST2_CATEGORY;AAX_CATEGORY" "VST3_CATEGORIES" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_NAME "${ARG_PRODUCT_NAME}"
        DESCRIPTION "${ARG_PRODUCT_NAME}"
        COMPANY_NAME "Zelk Music Inc."
        PLUGIN_MANUFACTURER_CODE Zelk
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        VERSION 3.0.4
        BUNDLE_ID "com.zelk.example.${ARG_PLUGIN_CODE}"
        IS_SYNTH ${ARG_IS_SYNTH}
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT TRUE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        AU_MAIN_TYPE ${ARG_AU_MAIN_TYPE}
        AU_EXPORT_PREFIX ${ARG_AU_EXPORT_PREFIX}
        VST2_CATEGORY ${ARG_VST2_CATEGORY}
        VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
        AAX_CATEGORY ${ARG_AAX_CATEGORY}
        AAX_IDENTIFIER "example.zelk.sorvanta.${ARG_PLUGIN_CODE}"
        FORMATS ${SORVANTA_PLUGIN_FORMATS})

    target_link_libraries(${target} PRIVATE SorvantaCore)
    target_compile_definitions(${target} PUBLIC
        JucePlugin_PreferredChannelConfigurations={1,1},{2,2})

    # VST 2.4 hosts have always been told the version as 304; JUCE 7 would say
    # 0x30004. The effect's version field keeps the hexadecimal code.
    if(TARGET ${target}_VST)
        target_compile_definitions(${target}_VST PRIVATE
            JUCE_VST_RETURN_HEX_VERSION_NUMBER_DIRECTLY=1
            JucePlugin_VSTChunkStructureVersion=0x30004)
        target_compile_options(${target}_VST PRIVATE
            -UJucePlugin_VersionCode -DJucePlugin_VersionCode=304)
    endif()
endfunction()

sorvanta_add_plugin(SorvantaEditorFx
    PRODUCT_NAME "Sorvanta Editor"
    PLUGIN_CODE Qv7r
    IS_SYNTH FALSE
    AU_MAIN_TYPE kAudioUnitType_MusicEffect
    AU_EXPORT_PREFIX SorvantaAU
    VST2_CATEGORY kPlugCategEffect
    VST3_CATEGORIES Fx
    AAX_CATEGORY AAX_ePlugInCategory_None)

sorvanta_add_plugin(SorvantaEditorVI
    PRODUCT_NAME "Sorvanta Editor-VI"
    PLUGIN_CODE Qv7i
    IS_SYNTH TRUE
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX SorvantaAUVI
    VST2_CATEGORY kPlugCategSynth
    VST3_CATEGORIES Instrument Synth
    AAX_CATEGORY AAX_ePlugInCategory_SWGenerators)
