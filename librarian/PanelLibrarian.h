#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"
#include "librarian/ScrollBarLookAndFeel.h"
#include "librarian/SlotWriteQueue.h"
#include "model/LibrarianHooks.h"

#include <atomic>
#include <memory>
#include <mutex>

class PluginAudioProcessor;
class PresetsDisplay;
class Presetsbrowser;
class HardwareBank;
class CategoriesEditor;
class PresetSharer;
class LibrarianDialogs;
class SysexReader;

/** The librarian page: the library's folder tree, the preset table of one
    folder (with the category editor laid over it on demand), the table of the
    instrument's 128 bank slots, a search field and the page's buttons. It is
    also where the bank is fetched from and sent to the instrument, and where
    bank files are saved and loaded.

    Threads: the model hands it every incoming MIDI message on the MIDI input
    (or pipe) thread, through LibrarianHooks. That call only looks at the
    message, sets atomic flags and hands bigger data over: received banks and
    stored presets go to one writer thread, which replaces the slot files in
    the order they came, and everything that touches a component is posted to
    the message thread with a weak reference to the page. It never waits for
    the message thread, so closing a port can never hang. Everything else runs
    on the message thread. */
class PanelLibrarian : public juce::Component,
                       public juce::TextEditor::Listener,
                       public juce::DragAndDropContainer,
                       public juce::MultiTimer,
                       public juce::Button::Listener,
                       public LibrarianHooks,
                       private juce::ComponentListener
{
public:
    /** When the library's folders and presets are first listed: as the page
        is built, or when startListing() is called (the editor calls it after
        its first frame, which does not show them). */
    enum class Listing { atOnce, afterStart };

    explicit PanelLibrarian (PluginAudioProcessor* processor, Listing listing = Listing::atOnce);
    ~PanelLibrarian() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;

    /** Lists the library's folders and the preset table's folder when that
        was held back; afterwards does nothing. */
    void startListing();

    /** Whether the listing waits for startListing(). Message thread. */
    bool isListingHeld() const noexcept                     { return listingHeld; }

    /** Shows the page above every other page, without taking the focus (and
        lists the library if it has not been). */
    void fadeInAndShow();

    /** Hides the page; the selectors are rebuilt and the bank read again. */
    void fadeOutAndHide();

    /** Whether the page is hidden, or lies under a page that hides it. */
    bool isCovered() const;

    /** The preset table's search text becomes the search field's. */
    void updateSearch();

    /** Clears the active row of both tables, then makes `row` the active row
        of `table` (hardwareBank.get() or presetsDisplay.get(); any other
        pointer leaves both without one). */
    void setRowActive (int row, const void* table);
    using LibrarianHooks::setRowActive;

    //==============================================================================
    // Talking to the instrument (message thread).

    /** Shows the instrument as not answered yet and asks for its global
        settings; any answer marks it connected. */
    void connectToHardware() override;

    /** The get button: a connection check, then after a second the bank
        request when the instrument answered. */
    void getBank();

    /** The export button, saving a bank file the user chooses: the
        instrument's bank when it answers and no slot holds a change not yet
        sent (fetched after the file was chosen), otherwise the bank as the
        table shows it, assembled from the slot files; slots left empty are
        named and the user asked first. */
    void saveBank();

    /** Saves lastBankDump as a bank file the user chooses. */
    void exportBankPresetsSysex();

    /** The import button: a bank file the user chooses is checked and sent to
        the instrument, which is then asked for its bank again. */
    void importBankPresetsSysex();

    /** Sends every modified slot to its slot on the instrument. False, with
        the user told, when a slot could not be sent (its mark stays), also
        when no MIDI output is open (nothing is sent then). */
    bool sendModifiedSlots();

    /** Sends the changed slots when auto-send is on. */
    void autoSync();

    /** Stores the bank table's file of row `slot` in instrument slot `slot`.
        False when nothing was sent: the file is not a preset, or no MIDI
        output is open. */
    bool sendPresetToHardware (int slot);

    /** Sends a preset to the instrument's edit buffer. A file that is not a
        preset is refused with the reason and nothing is sent. */
    void sendToPanelSound (const juce::File& presetFile);
    void sendToPanelSound (SysexReader preset);

    /** In 250 ms, asks the instrument for the active slot's sound (or its
        edit buffer when no slot is active). */
    void syncUiFromHardware();

    //==============================================================================
    // LibrarianHooks: handleIncomingMidiMessage, setLoadedFile and
    // setSelectionNeedsUpdate come on the MIDI thread.
    void handleIncomingMidiMessage (const juce::MidiMessage& message) override;
    void setLoadedFile (const juce::File& presetFile) override;
    void setSelectionNeedsUpdate() override                 { selectionNeedsUpdate = true; }
    juce::Array<juce::File> getSlotFiles() override;
    void setSlotFiles (const juce::Array<juce::File>& files) override;
    void writeStoredPreset (const juce::File& slotFile, const SysexReader& preset) override;
    void setRowActive (int slot) override;
    bool isBankInSync() override;

    /** The preset file whose content the model's sound holds. Any thread. */
    juce::File getLoadedFile() const;

    /** Where the slot files from the instrument are written, one at a time
        in the order they came (tests hold it up as a stalled disk would). */
    SlotWriteQueue& getSlotWrites() noexcept              { return *slotWrites; }

    /** Answers the page's questions to the user (tests answer in its place). */
    void setDialogs (std::unique_ptr<LibrarianDialogs> dialogs);

    //==============================================================================
    PluginAudioProcessor* processor;
    juce::PropertiesFile* properties;

    /** The editor must refill its selectors / re-select the current preset;
        set from any thread, cleared by the editor. */
    std::atomic<bool> selectorsNeedRebuild { false }, selectionNeedsUpdate { false };

    /** A reply (global settings, store acknowledge, a bank of the wrong size)
        came since the last connection check. */
    std::atomic<bool> hardwareConnected { false };

    /** The size of the last global-settings reply or bank dump of the wrong
        size; 0 after a global-settings reply of the right size. */
    std::atomic<int> invalidSysexSize { 0 };

    /** A bank transfer under way: fetched to be saved / sent from a file.
        Message thread. */
    bool creatingBank = false, restoringBank = false;

    /** The last bank received or assembled: what a saved bank file holds.
        Message thread. */
    juce::MemoryBlock lastBankDump;

    /** Where the bank being fetched for the export button goes. Message thread. */
    juce::File bankFileToSave;

    int progressTicks = 0;

    ScrollBarLookAndFeel scrollBarLook;

    // Children, in construction order.
    std::unique_ptr<PresetsDisplay> presetsDisplay;
    std::unique_ptr<CategoriesEditor> categoriesEditor;
    std::unique_ptr<juce::ImageButton> autoSendToggle;
    std::unique_ptr<Presetsbrowser> presetsBrowser;
    std::unique_ptr<HardwareBank> hardwareBank;
    std::unique_ptr<juce::TextEditor> searchEditor;
    std::unique_ptr<juce::ImageButton> searchSubfoldersToggle, clearSearchButton,
                                       sortByCategoryToggle, sortByNameToggle,
                                       importBankButton, exportBankButton, newFolderButton,
                                       editCategoriesToggle, shareButton,
                                       getBankButton, sendModifiedButton;
    std::unique_ptr<PresetSharer> presetSharer;

    // Taken when the page is first drawn: it opens hidden.
    ArtworkStore::Picture librarianpage_final_png, librarianpage_back_png;

    /** Timer ids: connection check, request of the active slot, progress and
        time-out of a transfer, end of a save. */
    enum TimerIds { connectionTimer = 1, activeSlotTimer = 2, progressTimer = 3, saveTimer = 4 };

    /** Ticks of the progress timer after which a transfer has timed out. */
    static constexpr int timeoutTicks = 26;

    static constexpr const char* disconnectedText = "HARDWARE DISCONNECTED";

private:
    void showStatus (const juce::String& text);
    void hideStatus();
    void showProgress (const juce::String& text);
    void hideProgress();

    /** The transfer's progress bar shows while a transfer shows progress and
        the page is seen; hidden, it also stops its timer. */
    void showProgressBarWhereSeen();

    /** Reads the preset table's folder and the folder tree again (keeping
        what is selected), for what other programs changed while the page was
        out of sight; nothing while the listing is held back. */
    void listLibraryAgain();

    void componentChildrenChanged (juce::Component&) override   { showProgressBarWhereSeen(); }
    void startBankRequest();
    void progressTick();
    void finishTransfer();
    void bankDumpWritten (const juce::MemoryBlock& dump, const juce::Result& written);
    void storedPresetNotWritten();
    void writeBankFile (const juce::File& file, const juce::MemoryBlock& bank);

    /** Runs `proceed` at once when no slot holds a change not yet sent;
        otherwise only after the user agreed to lose those changes to
        `action`, which fetches the instrument's bank over them. */
    void askBeforeDiscardingChanges (const juce::String& action, std::function<void (PanelLibrarian&)> proceed);
    void createFolder (const juce::String& typedName);
    void updateShareButton();
    void shareSelectedPresets();

    /** Runs f on the message thread, later, if the page still exists then. */
    void callOnMessageThread (std::function<void (PanelLibrarian&)> f) const;

    const juce::Component::SafePointer<PanelLibrarian> self { this };
    std::unique_ptr<LibrarianDialogs> dialogs;

    /** Writes received banks and stored presets into the slot files, one at
        a time, in the order they came. */
    std::unique_ptr<SlotWriteQueue> slotWrites;

    bool progressWanted = false;
    bool listingHeld = false;
    juce::Component::SafePointer<juce::Component> watchedParent;

    mutable std::mutex loadedFileLock;
    juce::File loadedFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLibrarian)
};
