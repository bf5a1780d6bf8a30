#pragma once

#include "fuzz/FuzzCheck.h"
#include "model/LibrarianHooks.h"
#include "model/SysexReader.h"

/** A stand-in for the librarian page as the model sees it: it reads every
    message it is shown, keeps the bank's slot files it is given, and checks
    that every row the model marks active is one of the bank's 128 rows. */
class FuzzLibrarian : public LibrarianHooks
{
public:
    void handleIncomingMidiMessage (const juce::MidiMessage& message) override
    {
        // Read every byte, as a page looking at a reply would.
        const auto* bytes = message.getRawData();
        for (int i = 0; i < message.getRawDataSize(); ++i)
            checksum += bytes[i];
        ++messagesSeen;
    }

    void setLoadedFile (const juce::File& presetFile) override       { loadedFile = presetFile; }
    void setSelectionNeedsUpdate() override                           { ++selectionUpdates; }
    juce::Array<juce::File> getSlotFiles() override                   { return slotFiles; }

    void setSlotFiles (const juce::Array<juce::File>& files) override
    {
        SORVANTA_FUZZ_CHECK (files.size() <= 128, "the model made more slot files than the bank has rows");
        slotFiles = files;
    }

    void writeStoredPreset (const juce::File& slotFile, const SysexReader& preset) override
    {
        SysexReader copy (preset);
        copy.writePresetToFile (slotFile);
    }

    void setRowActive (int slot) override
    {
        SORVANTA_FUZZ_CHECK (juce::isPositiveAndBelow (slot, 128), "the model marked a row outside the bank active");
    }

    bool isBankInSync() override                                      { return true; }
    void connectToHardware() override                                 {}

    juce::Array<juce::File> slotFiles;
    juce::File loadedFile;
    unsigned checksum = 0;
    int messagesSeen = 0, selectionUpdates = 0;
};
