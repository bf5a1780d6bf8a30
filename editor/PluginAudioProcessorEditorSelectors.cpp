// The editor's top bar with the library behind it: the category and preset
// selectors, save, save as and the rename through the preset label.

#include "editor/PluginAudioProcessorEditor.h"
#include "librarian/CategoryFile.h"
#include "librarian/HardwareBank.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetFileNames.h"
#include "librarian/PresetFolderScanner.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/Presetsbrowser.h"
#include "model/Alerts.h"
#include "model/AtomicFileWriter.h"
#include "model/PluginAudioProcessor.h"
#include "model/PresetFile.h"

namespace
{
    constexpr const char* allCategories = PresetSelectorLists::allCategories;

    /** Strictly inside: the edge pixels of the label do not count. */
    bool isStrictlyInside (juce::Point<int> p, juce::Rectangle<int> r)
    {
        return p.x > r.getX() && p.x < r.getRight() - 1 && p.y > r.getY() && p.y < r.getBottom() - 1;
    }

    /** Turns the auto-send box on for one call, then gives it its state back,
        both without telling anyone: the call stores the changed slots. */
    void syncWithAutoSendForced (PanelLibrarian& page)
    {
        auto* toggle = page.autoSendToggle.get();
        const bool wasOn = toggle != nullptr && toggle->getToggleState();
        if (toggle != nullptr)
            toggle->setToggleState (true, juce::dontSendNotification);
        page.autoSync();
        if (toggle != nullptr)
            toggle->setToggleState (wasOn, juce::dontSendNotification);
    }
}

//==============================================================================
bool PluginAudioProcessorEditor::isBankSelectorFolder() const
{
    return librarianPage->hardwareBank != nullptr
        && processor.properties->getValue ("PresetSelectorFolder") == librarianPage->hardwareBank->bankFolder.getFullPathName();
}

SysexReader PluginAudioProcessorEditor::shownPreset() const
{
    const auto loaded = librarianPage->getLoadedFile();
    if (loaded.existsAsFile())
    {
        if (const auto read = PresetFile::read (loaded); read.isOk())
        {
            SysexReader record;
            record.fillPresetFromMemory (read.bytes);
            return record;
        }
    }
    return processor.getCurrentPresetCopy();
}

void PluginAudioProcessorEditor::updateCategoryAndPresetSelectors()
{
    auto& page = *librarianPage;

    // The selector folder is listed after the first frame, with the library.
    if (page.selectorsNeedRebuild.load() && firstFrameShown.load())
    {
        const auto path = processor.properties->getValue ("PresetSelectorFolder");
        const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        processor.selectorFolder = folder;

        if (folder.isDirectory())
        {
            page.selectorsNeedRebuild = false;
            listSelectorFolder (folder);
        }
        else
        {
            // Until the setting names a usable folder the selectors stay empty.
            selectorLists.set ({}, {});
            presetSelector_k->clear (juce::dontSendNotification);
            if (! categoryBeingChosen)
                categorySelector_k->clear (juce::dontSendNotification);
        }
    }

    // A selection waits for the listing it belongs to.
    if (page.selectionNeedsUpdate.load() && ! selectorLister.isBusy())
        showCurrentPresetInSelectors();
}

void PluginAudioProcessorEditor::listSelectorFolder (const juce::File& folder)
{
    const bool bank = isBankSelectorFolder();
    const auto categoriesFile = processor.categoriesFile;

    selectorLister.run ([this, folder, bank, categoriesFile] (const LatestWorkThread::StopFlag& stop) -> LatestWorkThread::Answer
    {
        std::vector<PresetSelectorLists::Entry> entries;
        if (bank)
        {
            // The bank's rows: id n always plays slot n - 1.
            HardwareBankSlots slots (folder);
            slots.reload();
            entries = PresetSelectorLists::fromBankRows (slots.getRows());
        }
        else
        {
            PresetFolderScanner::Options options;
            options.orderByFileName = true;
            options.stop = &stop;
            auto listing = PresetFolderScanner::getShared().scan (folder, options);
            if (listing.stopped)
                return nullptr;
            entries = PresetSelectorLists::fromListing (listing.files);
        }

        auto names = CategoryFile (categoriesFile).getNames();
        return [this, entries = std::move (entries), names = std::move (names)]() mutable
        {
            showSelectorListing (std::move (entries), std::move (names));
        };
    });
}

void PluginAudioProcessorEditor::showSelectorListing (std::vector<PresetSelectorLists::Entry> entries, juce::StringArray categoryNames)
{
    selectorLists.set (std::move (entries), std::move (categoryNames));

    if (! categoryBeingChosen)
    {
        categorySelector_k->clear (juce::dontSendNotification);
        for (const auto& item : selectorLists.getCategoryItems())
            categorySelector_k->addItem (item.text, item.id);
    }

    // The list follows the loaded preset's category, except while "ALL" is
    // chosen; with no loaded file it shows every preset.
    if (! selectorLists.getEntries().empty())
    {
        if (librarianPage->getLoadedFile().existsAsFile())
        {
            if (! categoryBeingChosen && categorySelector_k->getText() != allCategories)
            {
                categorySelector_k->setText (selectorLists.categoryName (shownPreset().getPresetCategory(), selectorLists.getCategoryNames()),
                                             juce::dontSendNotification);
                selectedCategory = categorySelector_k->getText();
            }
        }
        else
        {
            categorySelector_k->setText (allCategories, juce::dontSendNotification);
            selectedCategory = allCategories;
        }
    }

    fillPresetSelector();
    showCurrentPresetInSelectors();
}

void PluginAudioProcessorEditor::fillPresetSelector()
{
    presetSelector_k->clear (juce::dontSendNotification);
    for (const auto& item : selectorLists.getPresetItems (selectedCategory))
        presetSelector_k->addItem (item.text, item.id);
}

void PluginAudioProcessorEditor::showCurrentPresetInSelectors()
{
    const auto preset = shownPreset();
    presetSelector_k->setText (PresetSelectorLists::displayName (preset.getPresetName()), juce::dontSendNotification);

    if (! categoryBeingChosen && categorySelector_k->getText() != allCategories)
    {
        const auto names = CategoryFile (processor.categoriesFile).getNames();
        categorySelector_k->setText (PresetSelectorLists::categoryName (preset.getPresetCategory(), names), juce::dontSendNotification);
        selectedCategory = categorySelector_k->getText();
    }

    librarianPage->selectionNeedsUpdate = false;
}

//==============================================================================
void PluginAudioProcessorEditor::loadAndSend (const juce::File& presetFile)
{
    if (processor.loadPreset (presetFile, false))
        processor.sendToPanelSound (processor.getCurrentPresetCopy());
}

void PluginAudioProcessorEditor::categoryChosen()
{
    auto& page = *librarianPage;
    const auto chosen = categorySelector_k->getText();
    selectedCategory = chosen;

    // With no loaded preset, or for a category other than "ALL", the first
    // preset of the category plays, once per choice.
    const bool nothingLoaded = ! page.getLoadedFile().existsAsFile();
    if (nothingLoaded || chosen != allCategories)
    {
        if (const auto* first = selectorLists.findFirstOfCategory (chosen))
            loadAndSend (first->preset.file);

        if (! nothingLoaded && page.presetsDisplay != nullptr)
            page.presetsDisplay->reload();
    }

    // The list shows the chosen category; the category selector keeps its items.
    categoryBeingChosen = true;
    if (! page.getLoadedFile().existsAsFile() && ! selectorLists.getEntries().empty())
    {
        categorySelector_k->setText (allCategories, juce::dontSendNotification);
        selectedCategory = allCategories;
    }
    fillPresetSelector();
    showCurrentPresetInSelectors();
    categoryBeingChosen = false;
}

void PluginAudioProcessorEditor::presetChosen()
{
    auto& page = *librarianPage;
    const auto id = presetSelector_k->getSelectedId();

    if (isBankSelectorFolder())
    {
        if (presetSelector_k->getNumItems() > 0 && id > 0)
            page.hardwareBank->sendProgramChange (id - 1);
        return;
    }

    page.setRowActive (-1, nullptr);

    if (const auto* entry = selectorLists.findById (id))
    {
        const auto file = entry->preset.file;
        page.sendToPanelSound (file);
        loadAndSend (file);
        if (page.presetsDisplay != nullptr)
            page.presetsDisplay->reload();
    }
}

//==============================================================================
void PluginAudioProcessorEditor::savePreset()
{
    auto& page = *librarianPage;
    const auto current = processor.getCurrentPresetCopy();
    auto toWrite = current;

    const auto loaded = page.getLoadedFile();

    // Only the file the sound came from is saved. The bank's active row may
    // be another slot (a category pick or a library preset loaded since), so
    // a slot is stored only when the loaded file is that slot's file. It is
    // marked before its file changes, so a crash in between cannot leave the
    // change unmarked; a slot whose mark cannot be stored is not saved.
    auto* bank = page.hardwareBank.get();
    const int slot = bank != nullptr ? bank->slots.slotOfFile (loaded) : -1;
    const bool wasMarked = slot >= 0 && bank->slots.isModified (slot);
    if (slot >= 0)
    {
        if (const auto marked = bank->slots.setModified (slot); marked.failed())
        {
            Alerts::show ("Couldn't save the preset", marked.getErrorMessage() + " The slot file keeps the preset it held.");
            return;
        }
    }

    if (loaded != juce::File() && ! toWrite.writePresetToFile (loaded))
    {
        if (slot >= 0 && ! wasMarked)
            bank->slots.clearModified (slot);
        return;   // the writer has told the user
    }

    if (slot >= 0)
    {
        page.sendPresetToHardware (slot);
        bank->slots.setInSync (false);
        syncWithAutoSendForced (page);

        processor.loadPreset (loaded, false);
        page.sendToPanelSound (loaded);
    }

    if (page.presetsDisplay != nullptr)
        page.presetsDisplay->reload();
}

namespace
{
    /** Where the last "save as" saved, for the whole process (message thread
        only). Kept here rather than as the process's working directory,
        which a plug-in shares with its host. */
    juce::File& lastSaveAsFolder()
    {
        static juce::File folder;
        return folder;
    }
}

void PluginAudioProcessorEditor::savePresetAs()
{
    // The next "save as" starts where the last one saved, while that lies in the library.
    const auto last = lastSaveAsFolder();
    const auto start = last != juce::File() && last.getFullPathName().startsWith (processor.libraryFolder.getFullPathName())
                           ? last : processor.libraryFolder;

    LibraryDialogs::askForFileToSave (*this, "Save preset as ", start.getChildFile ("new_preset"), "*.syx",
                                      [safe = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (const juce::File& chosen)
    {
        if (safe == nullptr)
            return;

        // The dialog's "New Folder" makes folders the library's tree has not
        // heard of, whether or not anything is saved then.
        if (auto* tree = safe->librarianPage->presetsBrowser.get())
            tree->refresh();

        safe->savePresetAs (chosen);
    });
}

void PluginAudioProcessorEditor::savePresetAs (const juce::File& chosen)
{
    auto& page = *librarianPage;
    const auto finish = [&]
    {
        if (page.presetsDisplay != nullptr)
            page.presetsDisplay->reload();
        page.selectorsNeedRebuild = true;
    };

    if (chosen == juce::File())
        return finish();

    lastSaveAsFolder() = chosen.getParentDirectory();

    // "My Lead" and "My Lead.syx" both give My Lead.syx; a dot in the name stays.
    const bool hasExtension = chosen.hasFileExtension ("syx");
    const auto typed = hasExtension ? chosen.getFileNameWithoutExtension() : chosen.getFileName();
    const auto target = PresetFileNames::fileForName (chosen.getParentDirectory(), typed,
                                                      hasExtension ? chosen.getFileExtension() : juce::String (".syx"));
    if (! target.isOk())
    {
        Alerts::show ("Could not save the preset", target.problem);
        return finish();
    }

    const auto write = [safe = juce::Component::SafePointer<PluginAudioProcessorEditor> (this), target]
    {
        if (safe == nullptr)
            return;

        auto& self = *safe;
        auto& librarian = *self.librarianPage;
        auto preset = self.processor.getCurrentPresetCopy();
        preset.setPresetName (target.name);

        if (preset.writePresetToFile (target.file))
        {
            librarian.sendToPanelSound (preset);
            librarian.setRowActive (-1, librarian.hardwareBank.get());
            self.processor.loadPreset (target.file, false);
        }

        if (librarian.presetsDisplay != nullptr)
            librarian.presetsDisplay->reload();
        librarian.selectorsNeedRebuild = true;
    };

    // The system's dialog asked before replacing the file it was given; a
    // file that only the added extension names is asked about here.
    if (target.file != chosen && target.file.exists())
    {
        LibraryDialogs::confirm (*this, "Replace the preset?",
                                 target.file.getFileName().quoted() + " already exists in this folder. Replace it?",
                                 [write] (bool ok) { if (ok) write(); });
        return finish();
    }

    write();
}

//==============================================================================
void PluginAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (this).getMouseDownPosition();

    if (isStrictlyInside (at, presetSelectorLabel_l->getBounds()))
    {
        if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Rename");
            LibraryDialogs::chooseFromMenu (*this, menu, juce::PopupMenu::Options(),
                                            [safe = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (int choice)
            {
                if (safe != nullptr && choice == 1)
                    safe->openPresetRename();
            });
        }
        else if (e.mods.isAltDown())
        {
            openPresetRename();
        }
        else
        {
            presetSelector_k->showPopup();
        }
    }
    else if (isStrictlyInside (at, categorySelectorLabel_l->getBounds()))
    {
        categorySelector_k->showPopup();
    }
}

void PluginAudioProcessorEditor::openPresetRename()
{
    presetSelectorLabel_l->setText (processor.getCurrentPresetCopy().getPresetName(), juce::dontSendNotification);
    // The label takes clicks while its editor is open, so the caret can be placed.
    presetSelectorLabel_l->setInterceptsMouseClicks (true, true);
    presetSelectorLabel_l->showEditor();
}

void PluginAudioProcessorEditor::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label == presetSelectorLabel_l.get())
        label->setInterceptsMouseClicks (false, false);
}

void PluginAudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    if (label != presetSelectorLabel_l.get())
        return;

    renameCurrentPreset (label->getText());
}

void PluginAudioProcessorEditor::renameCurrentPreset (const juce::String& name)
{
    auto& page = *librarianPage;
    const auto loaded = page.getLoadedFile();

    // Any text is a name, the empty one too: the preset then shows as "(no name)".
    bool renamed = true;

    // The current sound takes the new name and keeps its unsaved changes;
    // the file it came from takes the new name in place.
    const auto renameSound = [&]
    {
        auto current = processor.getCurrentPresetCopy();
        current.setPresetName (name);
        processor.loadPreset (current, false);
        page.sendToPanelSound (current);
    };

    if (loaded.existsAsFile())
    {
        // As with save: a slot is renamed only when the loaded file is its file.
        auto* bank = page.hardwareBank.get();

        if (const int slot = bank != nullptr ? bank->slots.slotOfFile (loaded) : -1; slot >= 0)
        {
            if (const auto slotRenamed = bank->setPresetName (slot, name); slotRenamed.wasOk())
            {
                syncWithAutoSendForced (page);
                renameSound();
            }
            else
            {
                renamed = false;
                Alerts::show (HardwareBank::renameFailedTitle, slotRenamed.getErrorMessage());
            }
        }
        else
        {
            if (const auto read = PresetFile::read (loaded); ! read.isOk())
            {
                renamed = false;
                Alerts::show ("Could not rename the preset", read.reason);
            }
            else
            {
                SysexReader record;
                record.fillPresetFromMemory (read.bytes);
                record.setPresetName (name);
                if (record.writePresetToFile (loaded))
                {
                    page.selectorsNeedRebuild = true;
                    renameSound();
                    page.setRowActive (-1, nullptr);
                    if (page.presetsDisplay != nullptr)
                        page.presetsDisplay->reload();
                }
                else
                {
                    renamed = false;
                }
            }
        }
    }

    if (renamed)
        presetSelector_k->setText (PresetSelectorLists::displayName (name), juce::dontSendNotification);
    else
        showCurrentPresetInSelectors();
    page.selectorsNeedRebuild = true;
}
