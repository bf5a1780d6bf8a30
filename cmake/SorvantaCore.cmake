# The one static library that every program links: JUCE's modules (in
# SorvantaJuce, compiled once), the embedded resources and all of our shared
# code.

include(${CMAKE_CURRENT_LIST_DIR}/SorvantaJuce.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SorvantaArtwork.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SorvantaBinaryData.cmake)

# One binary-data target for everything embedded: each such target defines
# BinaryData's lookup functions, so a second one would clash at link time.
sorvanta_add_binary_data(SorvantaResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_SOURCE_DIR}/resources/PARAMETERS.csv
        ${CMAKE_SOURCE_DIR}/resources/PREFERENCES.csv
        ${CMAKE_SOURCE_DIR}/resources/PresetCategories.xml
        ${SORVANTA_FONT_FILES}
        ${SORVANTA_ARTWORK_FILES})
set_target_properties(SorvantaResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(SorvantaCore STATIC
    model/Alerts.cpp
    model/AtomicFileWriter.cpp
    model/AtomicRename.cpp
    model/CoalescedSettingsSaver.cpp
    model/CsvTree.cpp
    model/DataLocations.cpp
    model/HostParameter.cpp
    model/InputChecks.cpp
    model/MidiDevices.cpp
    model/ParametersManager.cpp
    model/PipeLocation.cpp
    model/PluginAudioProcessor.cpp
    model/PluginAudioProcessorMidi.cpp
    model/PluginFactory.cpp
    model/PreferenceTable.cpp
    model/PresetFile.cpp
    model/RegularFileReader.cpp
    model/SettingsFile.cpp
    model/SysexReader.cpp
    model/SystemMidiProvider.cpp
    model/ZelkInterprocessConnection.cpp
    porthandler/MidiPortHandler.cpp
    simulator/SimulatedSorvanta.cpp
    simulator/SimulatorPortProvider.cpp
    editor/KnobABig_LookAndFeel.cpp
    editor/KnobBBig_LookAndFeel.cpp
    editor/KnobASmall_LookAndFeel.cpp
    editor/KnobBSmall_LookAndFeel.cpp
    editor/Chickenheadsmall3_LookAndFeel.cpp
    editor/Chickenheadbig3_LookAndFeel.cpp
    editor/Chickenheadbig8_LookAndFeel.cpp
    editor/ComboboxDigitalFont.cpp
    editor/ComboboxDigitalFontBig.cpp
    editor/ComboboxFuturaFont.cpp
    editor/ArtworkStore.cpp
    editor/EmbeddedFonts.cpp
    editor/DisplayTypeface.cpp
    editor/InstancePipeProbe.cpp
    editor/SystemFontScan.cpp
    editor/MidiLed.cpp
    editor/PluginAudioProcessorEditor.cpp
    editor/PanelSorvanta.cpp
    editor/SoundPageControls.cpp
    editor/PanelUnderTheWood.cpp
    editor/PanelExtended.cpp
    editor/PanelPreferences.cpp
    editor/NumSlider.cpp
    editor/PreferencesComboboxe.cpp
    editor/SpacedCommandQueue.cpp
    editor/KeyboardKeepingTextEditor.cpp
    editor/KeyboardKeepingLabel.cpp
    editor/StrandedWindowEvents.cpp
    editor/RestingPointer.cpp
    librarian/PanelLibrarian.cpp)

# The librarian's data layer: folders of presets, names, bank slots and dumps.
target_sources(SorvantaCore PRIVATE
    librarian/BankDump.cpp
    librarian/BankFolderLock.cpp
    librarian/DragDescription.cpp
    librarian/FolderChangeWatch.cpp
    librarian/FolderIdentity.cpp
    librarian/HardwareBankSlots.cpp
    librarian/NaturalSort.cpp
    librarian/PresetFileNames.cpp
    librarian/PresetFileOperations.cpp
    librarian/PresetFolderScanner.cpp
    librarian/SlotMessages.cpp
    librarian/SlotSwapJournal.cpp
    librarian/SlotWriteQueue.cpp)

target_include_directories(SorvantaCore PUBLIC ${CMAKE_SOURCE_DIR})

target_link_libraries(SorvantaCore
    PRIVATE
        juce::juce_recommended_config_flags
    PUBLIC
        SorvantaJuce
        SorvantaResources)

# Preset sharing: the name, the service, the mail and the sharer the
# librarian page calls.
target_sources(SorvantaCore PRIVATE
    librarian/MailLink.cpp
    librarian/PresetShareMail.cpp
    librarian/PresetSharer.cpp
    librarian/PresetSharingService.cpp
    librarian/SharedPresetName.cpp)

# The librarian's building blocks: drop-taking tables, looks, the category file and its editor.
target_sources(SorvantaCore PRIVATE
    librarian/DragAndDropTableListBox.cpp
    librarian/ScrollBarLookAndFeel.cpp
    librarian/FileBrowserRowLookAndFeel.cpp
    librarian/CategoryFile.cpp
    librarian/CategoriesEditor.cpp)

# The librarian page: the bank table, the bank transfer and the page's dialogs,
# with the preset table and the folder tree it holds.
target_sources(SorvantaCore PRIVATE
    librarian/HardwareBank.cpp
    librarian/LibrarianDialogs.cpp
    librarian/NameWindow.cpp
    librarian/FileDialogKeyboard.cpp
    librarian/RenameGesture.cpp
    librarian/NameCellEditor.cpp
    librarian/PresetsDisplay.cpp
    librarian/LibraryFolderFilter.cpp
    librarian/Presetsbrowser.cpp)

# The preset library: the preset table, the folder tree, the top bar's selectors and what they do to files.
target_sources(SorvantaCore PRIVATE
    librarian/LatestWorkThread.cpp
    librarian/LibraryDialogs.cpp
    librarian/DroppedFiles.cpp
    librarian/LibraryFileActions.cpp
    librarian/PresetSelectorLists.cpp
    librarian/PresetTableRows.cpp
    librarian/FileTreeBrowser.cpp
    editor/PluginAudioProcessorEditorSelectors.cpp)
