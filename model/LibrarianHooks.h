#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class SysexReader;

/** What the model may ask of the librarian page of an open editor. The page
    implements it and registers itself with the model while it lives.
    handleIncomingMidiMessage and the file and flag calls come on the MIDI
    input thread; setRowActive and connectToHardware on the message thread. */
class LibrarianHooks
{
public:
    virtual ~LibrarianHooks() = default;

    /** Sees every incoming message before the model does: the instrument's
        and any other device's alike (InputChecks::isInstrumentSysex tells a
        SysEx of the instrument's own). */
    virtual void handleIncomingMidiMessage (const juce::MidiMessage& message) = 0;

    virtual void setLoadedFile (const juce::File& presetFile) = 0;
    virtual void setSelectionNeedsUpdate() = 0;

    /** The bank's slot files, one per slot once filled; empty before. */
    virtual juce::Array<juce::File> getSlotFiles() = 0;
    virtual void setSlotFiles (const juce::Array<juce::File>& files) = 0;

    /** Writes a stored preset from the instrument to its slot file, after
        every slot file write from the instrument handed over before it (a
        bank), and returns without waiting for the disk. */
    virtual void writeStoredPreset (const juce::File& slotFile, const SysexReader& preset) = 0;

    /** Mark bank row `slot` as the active one. */
    virtual void setRowActive (int slot) = 0;

    virtual bool isBankInSync() = 0;
    virtual void connectToHardware() = 0;
};
