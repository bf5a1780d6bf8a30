/*
 * Builds and runs the librarian page: it creates the tables, the search field and the picture
 * buttons, places them by name from LibrarianPageLayout, and sends each button's click to the
 * action it starts. Work with the instrument runs on numbered timers: a connection check one
 * second after a request, a delayed request for the active slot, a progress tick each second and a
 * save started right after a bank arrives. The flags hardwareConnected, creatingBank,
 * restoringBank and the tick count tell each tick which phase it is in. Incoming MIDI arrives on
 * the MIDI thread, which only sets flags, hands slot-file writes to the slotWrites queue and posts
 * the rest through callOnMessageThread, which drops the call once the page is gone. Fetching,
 * importing and saving a bank check the marks of modified slots first, so unsent changes are not
 * overwritten without asking.
 */
#include "librarian/PanelLibrarian.h"
#include "editor/ArtworkStore.h"
#include "librarian/BankDump.h"
#include "librarian/CategoriesEditor.h"
#include "librarian/HardwareBank.h"
#include "librarian/LibrarianDialogs.h"
#include "librarian/LibrarianPageLayout.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/PresetFileOperations.h"
#include "librarian/PresetSharer.h"
#include "librarian/Presetsbrowser.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/SlotMessages.h"
#include "model/Alerts.h"
#include "model/AtomicFileWriter.h"
#include "model/InputChecks.h"
#include "model/PluginAudioProcessor.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#include <BinaryData.h>

namespace
{
    juce::Image picture (const void* data, int size)
    {
        return ArtworkStore::get (data, size);
    }

    // Every image button has the page as its listener, so buttonClicked tells them apart by
    // pointer, not by name or text.
    std::unique_ptr<juce::ImageButton> makeButton (const char* name, juce::Button::Listener* listener)
    {
        auto button = std::make_unique<juce::ImageButton> (name);
        button->setButtonText ("new button");
        button->addListener (listener);
        return button;
    }

    /** No resize to the picture, rescaled with the button, proportions kept;
        an empty over image shows the normal one under the pointer. */
    void setPictures (juce::ImageButton& button, const juce::Image& normal, float normalOpacity, float overOpacity,
                      const juce::Image& down, float downOpacity)
    {
        // The final threshold of 0 makes ImageButton's hit test accept every point of the button,
        // not only its opaque pixels.
        button.setImages (false, true, true,
                          normal, normalOpacity, juce::Colours::transparentBlack,
                          juce::Image(), overOpacity, juce::Colours::transparentBlack,
                          down, downOpacity, juce::Colours::transparentBlack, 0.0f);
    }

    // A reply of exactly this many bytes is the only size handleIncomingMidiMessage takes as
    // valid; any other size is kept in invalidSysexSize and reported.
    constexpr int globalsReplySize = 183;

    /** Data index n is message byte n + 1 (the byte after F0 is index 0). */
    juce::uint8 dataIndex (const juce::MidiMessage& message, int n)
    {
        // For a message F0 a b c d …, dataIndex (m, 2) reads c, the fourth raw byte. There is no
        // bounds check: callers must first make sure the message is long enough.
        return message.getRawData()[n + 1];
    }
}

//==============================================================================
PanelLibrarian::PanelLibrarian (PluginAudioProcessor* p, Listing listing)
    : processor (p),
      properties (p != nullptr ? p->properties.get() : nullptr),
      dialogs (std::make_unique<LibrarianDialogs>()),
      slotWrites (std::make_unique<SlotWriteQueue>()),
      listingHeld (listing == Listing::afterStart)
{
    // Its picture covers the whole page: the window skips the pages beneath.
    setOpaque (true);

    // These pictures are fetched once here and shared by several buttons below.
    const auto x = picture (BinaryData::x_png, BinaryData::x_pngSize);
    const auto rectangleOff = picture (BinaryData::switchrectangleOff_png, BinaryData::switchrectangleOff_pngSize);
    const auto rectangleOn = picture (BinaryData::switchrectangleOn_png, BinaryData::switchrectangleOn_pngSize);
    const auto arrowDown = picture (BinaryData::arrowdownOff_png, BinaryData::arrowdownOff_pngSize);

    presetsDisplay = std::make_unique<PresetsDisplay> (this);
    presetsDisplay->setName ("presetsDisplay");
    addAndMakeVisible (*presetsDisplay);

    // With no processor there is no categories file, and the editor is given a default File.
    categoriesEditor = std::make_unique<CategoriesEditor> (p != nullptr ? p->categoriesFile : juce::File());
    categoriesEditor->setName ("categoriesEditor");
    addAndMakeVisible (*categoriesEditor);

    autoSendToggle = makeButton ("autoSendToggle", this);
    // Normal opacity 0 and down opacity 1: the cross shows only while the toggle is on or pressed,
    // since ImageButton draws its down image in both cases.
    setPictures (*autoSendToggle, x, 0.0f, 0.0f, x, 1.0f);
    addAndMakeVisible (*autoSendToggle);

    presetsBrowser = std::make_unique<Presetsbrowser> (this);
    presetsBrowser->setName ("presetsBrowser");
    addAndMakeVisible (*presetsBrowser);

    hardwareBank = std::make_unique<HardwareBank> (this);
    hardwareBank->setName ("hardwareBank");
    addAndMakeVisible (*hardwareBank);

    searchEditor = std::make_unique<juce::TextEditor> ("searchEditor");
    searchEditor->setMultiLine (false);
    searchEditor->setReturnKeyStartsNewLine (false);
    searchEditor->setReadOnly (false);
    searchEditor->setScrollbarsShown (true);
    searchEditor->setCaretVisible (true);
    searchEditor->setPopupMenuEnabled (true);
    searchEditor->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFDDDDDD));
    searchEditor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFDDDDDD));
    searchEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x616B6B6B));
    searchEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFFDDDDDD));
    searchEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchEditor->setText ({});
    addAndMakeVisible (*searchEditor);

    searchSubfoldersToggle = makeButton ("searchSubfoldersToggle", this);
    // Off, the cross is drawn faintly at 0.434. Under the pointer it takes the over opacity 1.0,
    // because the over image is empty and the normal image stands in. On, it is fully drawn.
    setPictures (*searchSubfoldersToggle, x, 0.434f, 1.0f, x, 1.0f);
    addAndMakeVisible (*searchSubfoldersToggle);

    clearSearchButton = makeButton ("clearSearchButton", this);
    // Faint at rest, a little stronger under the pointer, full while pressed; this is a momentary
    // button, not a toggle.
    setPictures (*clearSearchButton, x, 0.6f, 0.7f, x, 1.0f);
    addAndMakeVisible (*clearSearchButton);

    sortByCategoryToggle = makeButton ("sortByCategoryToggle", this);
    // Both sort toggles show a down arrow when off and an up arrow when on or pressed.
    setPictures (*sortByCategoryToggle, arrowDown, 1.0f, 1.0f,
                 picture (BinaryData::arrowupOff_png, BinaryData::arrowupOff_pngSize), 1.0f);
    addAndMakeVisible (*sortByCategoryToggle);

    sortByNameToggle = makeButton ("sortByNameToggle", this);
    setPictures (*sortByNameToggle, arrowDown, 1.0f, 1.0f,
                 picture (BinaryData::arrowupOff_png2, BinaryData::arrowupOff_png2Size), 1.0f);
    addAndMakeVisible (*sortByNameToggle);

    for (auto* member : { &importBankButton, &exportBankButton, &newFolderButton, &editCategoriesToggle,
                          &shareButton, &getBankButton, &sendModifiedButton })
    {
        static const char* const names[] = { "importBankButton", "exportBankButton", "newFolderButton",
                                             "editCategoriesToggle", "shareButton", "getBankButton",
                                             "sendModifiedButton" };
        *member = makeButton (names[member - &importBankButton], this);
        // Each of the seven rectangle buttons shows rectangleOff at rest and rectangleOn when
        // pressed or toggled on.
        setPictures (**member, rectangleOff, 1.0f, 1.0f, rectangleOn, 1.0f);
        addAndMakeVisible (**member);
    }

    // Shown over the foot of the preset table while presets are shared.
    presetSharer = std::make_unique<PresetSharer> (properties);
    presetSharer->setName ("presetSharer");
    // Each start or end of a share enables or disables the share button through updateShareButton.
    presetSharer->onSharingChanged = [this] (bool) { updateShareButton(); };
    // It stays hidden until a share is running.
    addChildComponent (*presetSharer);

    // paint draws the final layer first and the back layer over it.
    librarianpage_final_png = ArtworkStore::Picture (BinaryData::librarianpage_final_png, BinaryData::librarianpage_final_pngSize);
    librarianpage_back_png = ArtworkStore::Picture (BinaryData::librarianpage_back_png, BinaryData::librarianpage_back_pngSize);
    setSize (LibrarianPageLayout::pageWidth, LibrarianPageLayout::pageHeight);
    // The listener is added only now, so the empty text set above starts no search.
    searchEditor->addListener (this);

    if (properties != nullptr)
    {
        // A saved value is applied only when present. SearchSubfolders notifies synchronously, so
        // buttonClicked reloads the display and writes the setting back. AutoSend is set without
        // notification, so building the page never calls autoSync and sends no slots.
        if (const auto value = properties->getValue ("SearchSubfolders"); value.isNotEmpty())
            searchSubfoldersToggle->setToggleState (value.getIntValue() != 0, juce::sendNotificationSync);
        if (const auto value = properties->getValue ("AutoSend"); value.isNotEmpty())
            autoSendToggle->setToggleState (value.getIntValue() != 0, juce::dontSendNotification);
    }
    // The display is told the flag here even when no saved value changed the toggle.
    presetsDisplay->searchSubfolders = searchSubfoldersToggle->getToggleState();

    // Clicking flips only these five buttons; the rest stay momentary.
    for (auto* toggle : { searchSubfoldersToggle.get(), autoSendToggle.get(), editCategoriesToggle.get(),
                          sortByCategoryToggle.get(), sortByNameToggle.get() })
        toggle->setClickingTogglesState (true);

    categoriesEditor->setVisible (false);
    // A change of categories rebuilds the selectors and reloads the table, so the category names
    // shown follow the new list.
    categoriesEditor->onCategoriesChanged = [this]
    {
        selectorsNeedRebuild = true;
        presetsDisplay->reload();
    };
    // The progress bar starts hidden; progressWanted is cleared before any transfer.
    hideProgress();
    // The synchronous notification reaches buttonClicked, which calls sortOrderChanged (2, true):
    // the table starts sorted by name.
    sortByNameToggle->setToggleState (true, juce::sendNotificationSync);

    // Whatever the children raised while they were built.
    selectorsNeedRebuild = false;
    selectionNeedsUpdate = false;
    hardwareConnected = false;
    // Zero means no reply of a wrong size has been seen.
    invalidSysexSize = 0;
    creatingBank = restoringBank = false;
    progressTicks = 0;

    // The shared scrollBarLook is set on each scroll bar; the destructor takes it off again before
    // the tables are destroyed.
    if (auto* bar = presetsBrowser->getVerticalScrollBar())
        bar->setLookAndFeel (&scrollBarLook);
    presetsDisplay->table.getVerticalScrollBar().setLookAndFeel (&scrollBarLook);
    hardwareBank->table.getVerticalScrollBar().setLookAndFeel (&scrollBarLook);
    categoriesEditor->table.getVerticalScrollBar().setLookAndFeel (&scrollBarLook);

    // A preset table longer than its view opens scrolled down a little.
    presetsDisplay->table.getVerticalScrollBar().setCurrentRange (200.0, 400.0, juce::sendNotificationAsync);
}

PanelLibrarian::~PanelLibrarian()
{
    // What the instrument sent is written first; what that posts finds no page.
    slotWrites.reset();

    // The page unhooks itself from the parent found by parentHierarchyChanged, if that parent
    // still exists.
    if (auto* parent = watchedParent.getComponent())
        parent->removeComponentListener (this);

    searchEditor->removeListener (this);
    // Timers 1 to 5 are stopped before the children below are destroyed.
    for (int id : { 1, 2, 3, 4, 5 })
        stopTimer (id);

    // The look is removed while the scroll bars still exist, before their owners are reset below.
    if (auto* bar = presetsBrowser->getVerticalScrollBar())
        bar->setLookAndFeel (nullptr);
    presetsDisplay->table.getVerticalScrollBar().setLookAndFeel (nullptr);
    hardwareBank->table.getVerticalScrollBar().setLookAndFeel (nullptr);
    categoriesEditor->table.getVerticalScrollBar().setLookAndFeel (nullptr);

    presetSharer.reset();
    presetsDisplay.reset();
    categoriesEditor.reset();
    autoSendToggle.reset();
    presetsBrowser.reset();
    hardwareBank.reset();
    searchEditor.reset();
    for (auto* member : { &searchSubfoldersToggle, &clearSearchButton, &sortByCategoryToggle, &sortByNameToggle,
                          &importBankButton, &exportBankButton, &newFolderButton, &editCategoriesToggle,
                          &shareButton, &getBankButton, &sendModifiedButton })
        member->reset();
}

// Every later question uses the new dialogs; moving the pointer destroys the old set.
void PanelLibrarian::setDialogs (std::unique_ptr<LibrarianDialogs> newDialogs)
{
    dialogs = std::move (newDialogs);
}

// Callable from any thread: the posted call holds only the page's self pointer, so if the page is
// deleted before the message runs, f is dropped and never sees a dead page.
void PanelLibrarian::callOnMessageThread (std::function<void (PanelLibrarian&)> f) const
{
    juce::MessageManager::callAsync ([page = self, f = std::move (f)]
    {
        if (auto* librarian = page.getComponent())
            f (*librarian);
    });
}

//==============================================================================
void PanelLibrarian::paint (juce::Graphics& g)
{
    using namespace LibrarianPageLayout;
    // Translucent black first, then each layer, shifted up by pageY, so the page shows its own
    // slice of a larger picture.
    g.fillAll (juce::Colour (0xA0000000));
    for (auto* layer : { &librarianpage_final_png, &librarianpage_back_png })
    {
        const auto& image = layer->get();
        g.drawImage (image, 0, -pageY, pictureWidth, pictureHeight, 0, 0, image.getWidth(), image.getHeight());
    }
}

void PanelLibrarian::resized()
{
    const std::pair<juce::Component*, const char*> children[] = {
        { presetsDisplay.get(), "presetsDisplay" },
        { categoriesEditor.get(), "categoriesEditor" },
        { autoSendToggle.get(), "autoSendToggle" },
        { presetsBrowser.get(), "presetsBrowser" },
        { hardwareBank.get(), "hardwareBank" },
        { searchEditor.get(), "searchEditor" },
        { searchSubfoldersToggle.get(), "searchSubfoldersToggle" },
        { clearSearchButton.get(), "clearSearchButton" },
        { sortByCategoryToggle.get(), "sortByCategoryToggle" },
        { sortByNameToggle.get(), "sortByNameToggle" },
        { importBankButton.get(), "importBankButton" },
        { exportBankButton.get(), "exportBankButton" },
        { newFolderButton.get(), "newFolderButton" },
        { editCategoriesToggle.get(), "editCategoriesToggle" },
        { shareButton.get(), "shareButton" },
        { getBankButton.get(), "getBankButton" },
        { sendModifiedButton.get(), "sendModifiedButton" },
    };

    // Each child takes the rectangle the layout gives for the same name it was given when it was
    // built.
    for (const auto& [component, name] : children)
    {
        const auto& c = LibrarianPageLayout::child (name);
        component->setBounds (c.x, c.y, c.width, c.height);
    }

    const auto& table = LibrarianPageLayout::child ("presetsDisplay");
    // The sharer strip sits 10 px in from each side of the preset table and 34 px above its foot,
    // 22 px high. For example, a 400×300 table at (0, 0) gives (10, 266, 380, 22).
    presetSharer->setBounds (table.x + 10, table.y + table.height - 34, table.width - 20, 22);
}

void PanelLibrarian::visibilityChanged()
{
    // The progress bar is updated on hiding too, so it disappears with the page.
    showProgressBarWhereSeen();

    if (! isVisible())
        return;

    // Each time the page is shown, the library is read again. If the bank is out of sync, the
    // instrument is also asked again.
    listLibraryAgain();

    if (! isBankInSync())
        connectToHardware();
}

void PanelLibrarian::parentHierarchyChanged()
{
    // The pages are restacked by the parent: its children's order tells
    // whether another page lies over this one.
    if (watchedParent.getComponent() == getParentComponent())
        return;

    // The component listener moves from the old parent to the new one, so changes to the stacking
    // there reach the page.
    if (auto* old = watchedParent.getComponent())
        old->removeComponentListener (this);
    watchedParent = getParentComponent();
    if (auto* parent = watchedParent.getComponent())
        parent->addComponentListener (this);

    // The new parent may already stack another page over this one.
    showProgressBarWhereSeen();
}

// The page counts as covered when it is hidden, or when a later sibling that is visible and opaque
// contains its whole bounds. With no parent it counts as uncovered. Partial overlaps and
// see-through siblings never cover it, since only later children are drawn above it.
bool PanelLibrarian::isCovered() const
{
    if (! isVisible())
        return true;

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return false;

    for (int i = parent->getIndexOfChildComponent (this) + 1; i < parent->getNumChildComponents(); ++i)
    {
        const auto* above = parent->getChildComponent (i);
        if (above->isVisible() && above->isOpaque() && above->getBounds().contains (getBounds()))
            return true;
    }
    return false;
}

void PanelLibrarian::showProgressBarWhereSeen()
{
    // Null checks let this run during construction, before hardwareBank exists, and from
    // visibility changes during destruction. The bar shows only while progress is wanted and the
    // page is not covered.
    if (hardwareBank != nullptr && hardwareBank->progressBar != nullptr)
        hardwareBank->progressBar->setVisible (progressWanted && ! isCovered());
}

void PanelLibrarian::startListing()
{
    // std::exchange clears listingHeld, so only the first call on a page built with
    // Listing::afterStart starts the browser and loads the table; every later call, and every call
    // on a page built otherwise, does nothing.
    if (! std::exchange (listingHeld, false))
        return;

    presetsBrowser->startListing();
    presetsDisplay->reload();
}

void PanelLibrarian::fadeInAndShow()
{
    // The flag is read before startListing clears it. On the first showing, startListing has just
    // loaded everything, so listing again would read the same folders twice.
    const bool firstListing = listingHeld;
    startListing();

    // Behind a sound page the page stays visible, so coming back to the front
    // is no change of visibility: what other programs made meanwhile is
    // listed here instead.
    const bool wasVisible = isVisible();
    // If the page was hidden, setVisible reaches visibilityChanged, which lists the library
    // itself.
    setVisible (true);
    toFront (false);
    if (wasVisible && ! firstListing)
        listLibraryAgain();
}

void PanelLibrarian::listLibraryAgain()
{
    // Until startListing has run, no folder is read.
    if (listingHeld)
        return;

    presetsDisplay->reload();
    presetsBrowser->refresh();
}

void PanelLibrarian::fadeOutAndHide()
{
    // After hiding, the selectors are marked for a rebuild and the bank table reads its folder
    // again.
    setVisible (false);
    selectorsNeedRebuild = true;
    hardwareBank->reloadFolder();
}

void PanelLibrarian::textEditorTextChanged (juce::TextEditor&)
{
    updateSearch();
}

void PanelLibrarian::updateSearch()
{
    // Each change hands the whole text to the display, which filters with it.
    presetsDisplay->searchText = searchEditor->getText();
    presetsDisplay->searchChanged();
}

void PanelLibrarian::setRowActive (int row, const void* table)
{
    // Both tables are cleared first, so after this call at most one row in the two tables is
    // active. A pointer matching neither table leaves both cleared.
    presetsDisplay->setActiveRow (-1);
    hardwareBank->setActiveRow (-1);

    if (table == hardwareBank.get())
        hardwareBank->setActiveRow (row);
    else if (table == presetsDisplay.get())
        presetsDisplay->setActiveRow (row);
}

//==============================================================================
void PanelLibrarian::buttonClicked (juce::Button* button)
{
    if (button == autoSendToggle.get())
    {
        if (properties != nullptr)
        {
            // The choice is saved before syncing. Turning the toggle on sends every modified slot
            // at once; autoSync does nothing while it is off.
            properties->setValue ("AutoSend", autoSendToggle->getToggleState());
            properties->saveIfNeeded();
        }
        autoSync();
    }
    else if (button == searchSubfoldersToggle.get())
    {
        // The display reloads with the new flag before the choice is saved.
        presetsDisplay->searchSubfolders = searchSubfoldersToggle->getToggleState();
        presetsDisplay->reload();
        if (properties != nullptr)
        {
            properties->setValue ("SearchSubfolders", searchSubfoldersToggle->getToggleState());
            properties->saveIfNeeded();
        }
    }
    else if (button == clearSearchButton.get())
    {
        // With the notification on, textEditorTextChanged runs, so the filter is cleared as well
        // as the field.
        searchEditor->setText ({}, true);
    }
    else if (button == sortByCategoryToggle.get())
    {
        // 1 for the category toggle and 2 for the name toggle; the toggle state gives the
        // direction.
        presetsDisplay->sortOrderChanged (1, sortByCategoryToggle->getToggleState());
    }
    else if (button == sortByNameToggle.get())
    {
        presetsDisplay->sortOrderChanged (2, sortByNameToggle->getToggleState());
    }
    else if (button == importBankButton.get())
    {
        // The bank the instrument takes is fetched back over the slot files.
        if (hardwareConnected)
            askBeforeDiscardingChanges ("IMPORT BANK", [] (PanelLibrarian& page) { page.importBankPresetsSysex(); });
    }
    else if (button == exportBankButton.get())
    {
        saveBank();
    }
    else if (button == newFolderButton.get())
    {
        // The callback holds only the page's self pointer, so a page deleted while the dialog is
        // open creates nothing.
        dialogs->askForFolderName ([page = self] (const juce::String& name)
        {
            if (auto* librarian = page.getComponent())
                librarian->createFolder (name);
        });
    }
    else if (button == editCategoriesToggle.get())
    {
        // The categories editor and the preset table take turns in the same place, and the share
        // button follows which one is shown.
        const auto showEditor = ! categoriesEditor->isVisible();
        categoriesEditor->setVisible (showEditor);
        presetsDisplay->setVisible (! showEditor);
        updateShareButton();
    }
    else if (button == shareButton.get())
    {
        shareSelectedPresets();
    }
    else if (button == getBankButton.get())
    {
        // The question is asked only when slots hold unsent changes; otherwise getBank runs at
        // once.
        askBeforeDiscardingChanges ("GET BANK", [] (PanelLibrarian& page) { page.getBank(); });
    }
    else if (button == sendModifiedButton.get())
    {
        sendModifiedSlots();
    }
}

void PanelLibrarian::createFolder (const juce::String& typedName)
{
    // The new folder goes inside the selected folder, or inside the library folder when the
    // selection is not an existing folder.
    auto parent = presetsBrowser->getSelectedFolder();
    if (! parent.isDirectory())
        parent = presetsBrowser->libraryFolder;

    // Refused names (separators, "..", a folder that exists already) are
    // told, never merged into another folder.
    if (const auto made = PresetFileOperations::createFolder (parent, typedName); ! made.isOk())
        Alerts::show ("Couldn't create the folder", made.problem);

    // The browser refreshes even after a refusal.
    presetsBrowser->refresh();
}

void PanelLibrarian::updateShareButton()
{
    // Sharing is offered only while the preset table is shown and no share is running;
    // shareSelectedPresets checks the same two conditions.
    shareButton->setEnabled (! categoriesEditor->isVisible() && ! presetSharer->isSharing());
}

void PanelLibrarian::shareSelectedPresets()
{
    if (categoriesEditor->isVisible() || presetSharer->isSharing())
        return;

    // The sharer is raised over the table only when share accepted the selection.
    if (presetSharer->share (presetsDisplay->getSelectedPresetFiles()))
        presetSharer->toFront (false);
}

//==============================================================================
void PanelLibrarian::showStatus (const juce::String& text)
{
    hardwareBank->statusLabel->setText (text, juce::dontSendNotification);
    hardwareBank->statusLabel->setVisible (true);
}

void PanelLibrarian::hideStatus()
{
    hardwareBank->statusLabel->setVisible (false);
}

void PanelLibrarian::showProgress (const juce::String& text)
{
    // The text is stored on the bank table and also set on its bar; the bar is then shown only
    // where the page is seen.
    hardwareBank->progressText = text;
    hardwareBank->progressBar->setTextToDisplay (text);
    progressWanted = true;
    showProgressBarWhereSeen();
}

void PanelLibrarian::hideProgress()
{
    progressWanted = false;
    showProgressBarWhereSeen();
}

// The page assumes it is disconnected until a reply comes. The status is loaded with
// disconnectedText but hidden, then an all-notes-off and a request go out;
// handleIncomingMidiMessage sets hardwareConnected when the instrument answers.
void PanelLibrarian::connectToHardware()
{
    hardwareBank->statusLabel->setText (disconnectedText, juce::dontSendNotification);
    hideStatus();
    hardwareConnected = false;

    if (processor != nullptr)
    {
        processor->sendMidiMessage (juce::MidiMessage::allNotesOff (processor->getInstrumentChannel()));
        processor->requestGlobal();
    }
}

void PanelLibrarian::getBank()
{
    connectToHardware();
    hideStatus();
    // The instrument has one second to answer; then the connection timer either fetches the bank
    // or shows the disconnected status.
    startTimer (connectionTimer, 1000);
}

void PanelLibrarian::startBankRequest()
{
    hideStatus();
    progressWanted = true;
    showProgressBarWhereSeen();
    // The bank table shows no rows while the 128 presets are coming. Progress starts at tick zero,
    // once a second.
    hardwareBank->showNoRows();
    if (processor != nullptr)
        processor->request128Presets();
    progressTicks = 0;
    startTimer (progressTimer, 1000);
}

void PanelLibrarian::timerCallback (int timerID)
{
    switch (timerID)
    {
        case connectionTimer:
            // This timer runs once: it stops itself on its first call.
            stopTimer (connectionTimer);
            if (hardwareConnected)
            {
                startBankRequest();
            }
            else
            {
                showStatus (disconnectedText);
                hideProgress();
            }

            // A reply of a wrong size is reported last, so its text replaces the disconnected
            // status. For example, 100 bytes shows "INVALID SYSEX : 100".
            if (const auto size = invalidSysexSize.load(); size > 0)
                showStatus ("INVALID SYSEX : " + juce::String (size));
            break;

        case activeSlotTimer:
            stopTimer (activeSlotTimer);
            // Started 250 ms after the last syncUiFromHardware call. For example, row 130 requests
            // preset 130 & 0x7F = 2. With no active row (-1), the panel sound is requested
            // instead.
            if (processor != nullptr)
            {
                // A stray row past the slots plays the slot its program change chose.
                if (const auto row = hardwareBank->getActiveRow(); row >= 0)
                    processor->requestPreset (row & 0x7F);
                else
                    processor->requestPanelSound();
            }
            break;

        case progressTimer:
            // This timer repeats every second until finishTransfer or bankDumpWritten stops it.
            progressTick();
            break;

        case saveTimer:
            // bankDumpWritten starts this timer with 1 ms while creatingBank is set, so the save
            // runs after it returns. A file chosen in saveBank gets the dump; with none chosen,
            // exportBankPresetsSysex asks for one. The exchange clears the file, so it is never
            // written twice.
            stopTimer (saveTimer);
            showProgress ({});
            hideProgress();
            creatingBank = false;
            if (const auto file = std::exchange (bankFileToSave, juce::File()); file != juce::File())
                writeBankFile (file, lastBankDump);
            else
                exportBankPresetsSysex();
            break;

        default:
            break;
    }
}

void PanelLibrarian::progressTick()
{
    // The counter does not follow the transfer: it shows the phase for three
    // seconds, then counts 8 slots a second, as the cable carries them.
    juce::String text = restoringBank ? "restoring bank" : creatingBank ? "creating bank" : "loading";
    // Each tick counts 0.0625 × 128 = 8 slots. Ticks 0 to 2 show the phase; tick 3 shows "24/128";
    // tick 16 and later are held at "128/128".
    if (progressTicks >= 3)
        text = juce::String (juce::jlimit (0, 128, (int) (progressTicks * 0.0625 * 128))) + "/128";
    showProgress (text);

    // The tick count grows after the text is shown. Once timeoutTicks ticks pass without
    // bankDumpWritten stopping the timer, the transfer ends.
    if (++progressTicks < timeoutTicks)
        return;

    if (restoringBank)
    {
        // The bank just loaded into the instrument is fetched back.
        progressTicks = 0;
        // finishTransfer below stops only the progress timer, so the connection timer that getBank
        // starts survives it.
        getBank();
    }
    else
    {
        // The status label shows again with the text it last held.
        hardwareBank->statusLabel->setVisible (true);
    }

    finishTransfer();
}

void PanelLibrarian::finishTransfer()
{
    showProgress ({});
    hideProgress();
    creatingBank = false;
    restoringBank = false;
    stopTimer (progressTimer);
    progressTicks = 0;

    // The user chose a file for a bank that never came.
    if (const auto file = std::exchange (bankFileToSave, juce::File()); file != juce::File())
        Alerts::show ("Couldn't save the bank", "The instrument sent no bank, so " + file.getFullPathName().quoted()
                                                    + " was not written. Please check your MIDI connection and try again.");

    // The rows hidden while fetching come back: no bank changed the slot
    // files. Rows already shown are left alone, so a stream of bad replies
    // does not read the folder again for each.
    if (hardwareBank->getNumRows() == 0)
        hardwareBank->reloadFolder();
}

//==============================================================================
void PanelLibrarian::handleIncomingMidiMessage (const juce::MidiMessage& message)
{
    // Runs on the MIDI thread: only flags here; the rest is handed over.
    if (! message.isSysEx() || ! InputChecks::isInstrumentSysex (message))
        return;

    const int size = message.getRawDataSize();
    // At least six raw bytes, so dataIndex up to 4 (raw byte 5) stays in range.
    if (size < 6)
        return;

    const auto command = dataIndex (message, 2);

    // Any size of this reply shows the instrument answered. Only exactly globalsReplySize bytes
    // clears the invalid size and hides the status.
    if (command == 0x07 && dataIndex (message, 4) == 0x00)
    {
        if (size == globalsReplySize)
        {
            invalidSysexSize = 0;
            hardwareConnected = true;
            callOnMessageThread ([] (PanelLibrarian& page) { page.hideStatus(); });
        }
        else
        {
            // The wrong size is kept for the connection timer to report.
            invalidSysexSize = size;
            hardwareConnected = true;
        }
    }
    else if (command == 0x05 && dataIndex (message, 3) == 0x05)
    {
        // This pair of bytes only marks the connection.
        hardwareConnected = true;
    }
    else if (BankDump::isBankDump (message.getRawData(), (size_t) size))
    {
        // A bank of the full size is copied into a shared block, because the message is gone once
        // this returns. The block stays alive through both posted steps.
        if (size == BankDump::messageSize)
        {
            // The slot files are written on the writer thread; the page
            // learns the outcome on the message thread.
            auto dump = std::make_shared<const juce::MemoryBlock> (message.getRawData(), (size_t) size);
            const auto folder = hardwareBank->bankFolder;
            juce::Array<juce::File> slotFiles;
            for (int slot = 0; slot < BankDump::numSlots; ++slot)
                slotFiles.add (HardwareBankSlots::slotFile (folder, slot));

            // The slot files are listed with the job for the queue. A page deleted before the
            // write finishes is never called.
            slotWrites->post (slotFiles, [dump, folder, page = self]
            {
                const auto written = BankDump::writeToSlotFiles (*dump, folder);
                juce::MessageManager::callAsync ([dump, written, page]
                {
                    if (auto* librarian = page.getComponent())
                        librarian->bankDumpWritten (*dump, written);
                });
            });
        }
        else
        {
            // A bank of the wrong size ends the transfer at once, and its size is shown.
            invalidSysexSize = size;
            hardwareConnected = true;
            callOnMessageThread ([size] (PanelLibrarian& page)
            {
                page.showStatus ("INVALID SYSEX: " + juce::String (size));
                page.finishTransfer();
            });
        }
    }
}

void PanelLibrarian::bankDumpWritten (const juce::MemoryBlock& dump, const juce::Result& written)
{
    // The dump is kept for export even when writing the slot files failed.
    lastBankDump = dump;

    if (written.wasOk())
    {
        // Only after a good write are the marks cleared and the bank counted as in sync.
        hardwareBank->slots.clearAllModified();
        hardwareBank->slots.setInSync (true);
    }
    else
    {
        hardwareBank->slots.setInSync (false);
        Alerts::show ("Couldn't write the bank", written.getErrorMessage()
                          + "\n\nThe slot files keep the presets they held before.");
    }

    // The selectors and the bank table follow the new slot files. The progress timer stops here,
    // so progressTick reaches no timeout for this bank.
    selectorsNeedRebuild = true;
    hardwareBank->reloadFolder();
    hideStatus();
    hideProgress();
    stopTimer (progressTimer);

    // A save waiting for this dump runs from the save timer.
    if (creatingBank)
        startTimer (saveTimer, 1);
    restoringBank = false;
}

void PanelLibrarian::writeStoredPreset (const juce::File& slotFile, const SysexReader& preset)
{
    // The page outlives every write it queued (its destructor waits for
    // them), so a write tells the table itself: one folder reading for a
    // stream of presets, not one posted message each.
    slotWrites->post ({ slotFile }, [this, slotFile, record = SysexReader (preset)]() mutable
    {
        // record is a copy taken when the job was queued, so the caller's preset may change before
        // the write runs.
        if (record.writePresetToFile (slotFile))   // tells the user when it fails
            hardwareBank->reloadFolderSoon();
        else
            callOnMessageThread ([] (PanelLibrarian& page) { page.storedPresetNotWritten(); });
    });
}

void PanelLibrarian::storedPresetNotWritten()
{
    // The slot kept its old preset, which is no longer the instrument's. Set
    // on the message thread, after what a bank written before it said.
    hardwareBank->slots.setInSync (false);
}

void PanelLibrarian::setLoadedFile (const juce::File& presetFile)
{
    {
        // Callable from any thread: the lock guards loadedFile. Setting the same file twice posts
        // nothing.
        const std::lock_guard<std::mutex> guard (loadedFileLock);
        if (loadedFile == presetFile)
            return;
        loadedFile = presetFile;
    }

    // The tables mark the loaded row.
    callOnMessageThread ([] (PanelLibrarian& page) { page.hardwareBank->table.updateContent(); });
}

juce::File PanelLibrarian::getLoadedFile() const
{
    // The file is returned as a copy taken under the lock.
    const std::lock_guard<std::mutex> guard (loadedFileLock);
    return loadedFile;
}

juce::Array<juce::File> PanelLibrarian::getSlotFiles()
{
    return hardwareBank->slots.getRowFiles();
}

void PanelLibrarian::setSlotFiles (const juce::Array<juce::File>&)
{
    // The rows always follow the bank folder: the slot files the model
    // writes are listed at the next reload (setRowActive follows).
}

void PanelLibrarian::setRowActive (int slot)
{
    // The model wrote a slot file or the instrument chose a slot: that slot
    // is active, and the folder is shown as it is now. The model holds its
    // hooks lock here, which the MIDI thread waits for: the folder is read
    // after this returns, once for a whole stream of stored presets.
    setRowActive (slot, hardwareBank.get());
    // Many calls in a row lead to one folder reading, not one each.
    hardwareBank->reloadFolderSoon();
}

bool PanelLibrarian::isBankInSync()
{
    return hardwareBank->slots.isInSync();
}

//==============================================================================
void PanelLibrarian::saveBank()
{
    // With no slot changed here, the instrument's own bank is saved. The file
    // is asked for first, so a cancelled dialog fetches and rewrites nothing.
    if (hardwareConnected && hardwareBank->slots.getModifiedSlots().empty())
    {
        dialogs->chooseBankFileToSave ([page = self] (const juce::File& file)
        {
            auto* librarian = page.getComponent();
            // A cancelled dialog gives a default File and starts nothing.
            if (librarian == nullptr || file == juce::File())
                return;

            // The bank comes back through handleIncomingMidiMessage. bankDumpWritten sees
            // creatingBank and starts saveTimer, which writes this file. If nothing comes,
            // finishTransfer tells the user at timeout.
            librarian->bankFileToSave = file;
            librarian->creatingBank = true;
            librarian->showProgress ({});
            if (librarian->processor != nullptr)
                librarian->processor->request128Presets();
            librarian->progressTicks = 0;
            librarian->startTimer (progressTimer, 1000);
        });
        return;
    }

    // Offline, or with changes not yet sent: the bank as the table shows it,
    // from the slot files. Fetching would overwrite the changes.
    std::vector<int> emptySlots;
    // emptySlots receives each slot whose file held no preset.
    lastBankDump = BankDump::assembleFromSlotFiles (hardwareBank->bankFolder, &emptySlots);

    if (emptySlots.empty())
        return exportBankPresetsSysex();

    // The description's first letter is raised to upper case, and the wording is singular or
    // plural by the count.
    const auto which = HardwareBankSlots::describeSlots (emptySlots);
    const bool one = emptySlots.size() == 1;
    LibraryDialogs::confirm (*this, "Some slots hold no preset",
                             which.substring (0, 1).toUpperCase() + which.substring (1)
                                 + (one ? " holds no preset (its file is missing or is not a preset file), so the bank file leaves it empty."
                                        : " hold no preset (their files are missing or are not preset files), so the bank file leaves them empty.")
                                 + " Save the bank anyway?",
                             [page = self] (bool ok)
                             {
                                 if (auto* librarian = page.getComponent(); librarian != nullptr && ok)
                                     librarian->exportBankPresetsSysex();
                             });
}

void PanelLibrarian::exportBankPresetsSysex()
{
    // Refused only when the slots are out of sync and the held dump is under 1000 bytes. An
    // in-sync bank, or a larger dump, goes on to the file dialog.
    if (! hardwareBank->slots.isInSync() && lastBankDump.getSize() < 1000)
    {
        Alerts::show ("Couldn't get hardware content", "Please try check your MIDI connection and try again");
        return;
    }

    // lastBankDump is read when a file is chosen, not when the dialog opens.
    dialogs->chooseBankFileToSave ([page = self] (const juce::File& file)
    {
        if (auto* librarian = page.getComponent(); librarian != nullptr && file != juce::File())
            librarian->writeBankFile (file, librarian->lastBankDump);
    });
}

void PanelLibrarian::writeBankFile (const juce::File& file, const juce::MemoryBlock& bank)
{
    // An empty bank writes nothing and shows nothing.
    if (bank.isEmpty())
        return;

    // The file is replaced as a whole; a failure is shown with its path and the writer's message.
    if (const auto written = AtomicFileWriter::replace (file, bank.getData(), bank.getSize()); written.failed())
        Alerts::show ("Couldn't save the bank", "The bank file " + file.getFullPathName().quoted()
                                                    + " could not be written: " + written.getErrorMessage());
}

void PanelLibrarian::askBeforeDiscardingChanges (const juce::String& action, std::function<void (PanelLibrarian&)> proceed)
{
    const auto changed = hardwareBank->slots.getModifiedSlots();
    // With no modified slots, proceed runs at once. Otherwise it runs only after the user
    // confirms, and only if the page still exists.
    if (changed.empty())
        return proceed (*this);

    LibraryDialogs::confirm (*this, "Discard the changes not yet sent?",
                             "Changes to " + HardwareBankSlots::describeSlots (changed)
                                 + " have not been sent to the instrument. " + action
                                 + " replaces the slots with the instrument's bank, and the changes are lost."
                                   "\n\nTo keep them, cancel and press SEND CHANGES first.",
                             [page = self, proceed = std::move (proceed)] (bool ok)
                             {
                                 if (auto* librarian = page.getComponent(); librarian != nullptr && ok)
                                     proceed (*librarian);
                             });
}

void PanelLibrarian::importBankPresetsSysex()
{
    // Re-checked here because the callers confirm first, and the connection can change meanwhile.
    if (! hardwareConnected)
        return;

    dialogs->chooseBankFileToLoad ([page = self] (const juce::File& file)
    {
        auto* librarian = page.getComponent();
        if (librarian == nullptr)
            return;

        // Only a bank reaches the instrument: anything else could leave its
        // memory half overwritten.
        juce::MemoryBlock bank;
        if (const auto read = BankDump::readBankFile (file, bank); read.failed())
        {
            Alerts::show ("Couldn't load the bank", read.getErrorMessage() + "\n\nNothing was sent to the instrument.");
            return;
        }

        // The whole file goes out as one message.
        if (librarian->processor != nullptr)
            librarian->processor->sendMidiMessage (juce::MidiMessage (bank.getData(), (int) bank.getSize()));

        // The restore then runs on the progress timer, and at timeout progressTick fetches the
        // bank back.
        librarian->restoringBank = true;
        librarian->showProgress ({});
        librarian->progressTicks = 0;
        librarian->startTimer (progressTimer, 1000);
    });
}

bool PanelLibrarian::sendModifiedSlots()
{
    const auto changed = hardwareBank->slots.getModifiedSlots();

    // Nothing can go out: the marks stay, and the bank is not in sync.
    if (processor == nullptr || ! processor->isOutputOpen())
    {
        if (! changed.empty())
            Alerts::show ("Couldn't send the changed slots",
                          "No MIDI output is open, so nothing was sent to the instrument. The changes to "
                              + HardwareBankSlots::describeSlots (changed)
                              + " stay marked: choose the instrument's MIDI output in the preferences, then press SEND CHANGES.");
        // True only when there was nothing to send.
        return changed.empty();
    }

    juce::StringArray notSent;
    std::vector<int> sent;

    for (const auto slot : changed)
    {
        // Slots whose file is missing or unreadable are named by file name in the alert below.
        if (sendPresetToHardware (slot))
            sent.push_back (slot);
        else
            notSent.add (HardwareBankSlots::slotFileName (slot));
    }

    // Cleared once they are all out (one write of the marks file).
    hardwareBank->slots.clearModified (sent);

    // The bank counts as in sync only when every modified slot went out.
    if (notSent.isEmpty())
        hardwareBank->slots.setInSync (true);
    else
        Alerts::show ("Couldn't send every slot",
                      "These slot files hold no preset, so their slots were not sent and stay marked: "
                          + notSent.joinIntoString (", ") + ".");

    hardwareBank->reloadFolder();
    // True when nothing is left unsent; with nothing modified, it is true and nothing is sent.
    return notSent.isEmpty();
}

void PanelLibrarian::autoSync()
{
    if (autoSendToggle->getToggleState())
        sendModifiedSlots();
}

bool PanelLibrarian::sendPresetToHardware (int slot)
{
    const auto file = hardwareBank->slots.getRow (slot).file;
    // False, and nothing sent, when the slot has no file or no output is open. False also when the
    // file does not read as a preset, or storeToSlot gives an empty message.
    if (file == juce::File() || processor == nullptr || ! processor->isOutputOpen())
        return false;

    const auto read = PresetFile::read (file);
    if (! read.isOk())
        return false;

    const auto store = SlotMessages::storeToSlot (read.bytes, slot);
    if (store.isEmpty())
        return false;

    processor->sendMidiMessage (juce::MidiMessage (store.getData(), (int) store.getSize()));
    return true;
}

void PanelLibrarian::sendToPanelSound (const juce::File& presetFile)
{
    const auto read = PresetFile::read (presetFile);
    // An unreadable file is refused with the reason from PresetFile::read, and nothing is sent.
    if (! read.isOk())
    {
        Alerts::show (PresetFile::refusalTitle, read.reason);
        return;
    }

    SysexReader record;
    record.fillPresetFromMemory (read.bytes);
    sendToPanelSound (record);
}

void PanelLibrarian::sendToPanelSound (SysexReader preset)
{
    // An empty message, or no processor, sends nothing and tells no one.
    const auto message = SlotMessages::editBuffer (preset);
    if (! message.isEmpty() && processor != nullptr)
        processor->sendMidiMessage (juce::MidiMessage (message.getData(), (int) message.getSize()));
}

void PanelLibrarian::syncUiFromHardware()
{
    // Restarting the timer on each call means a burst of calls within 250 ms leads to a single
    // request.
    startTimer (activeSlotTimer, 250);
}
