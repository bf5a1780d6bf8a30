#pragma once

#include "fuzz/CheckingMidiProvider.h"
#include "fuzz/FuzzEditor.h"
#include "fuzz/FuzzLibrarian.h"
#include "model/Alerts.h"
#include "model/MidiDevices.h"
#include "model/PluginAudioProcessor.h"

#include <juce_events/juce_events.h>

/** What every fuzz target runs in: JUCE started on the fuzzer's thread (which
    is the message thread), a home folder of its own ($SORVANTA_FUZZ_HOME, or
    a fresh temporary folder), alerts swallowed, and MIDI ports that check
    what is sent to them. The model is made once, with its ports open and a
    librarian and an editor registered, and lives until the process ends:
    making one per input would spend every run on the settings file.

    Made on first use and never destroyed, so nothing runs after the fuzzer
    has written its report. */
class FuzzEnvironment
{
public:
    static FuzzEnvironment& get();

    /** The model, made on first use. */
    PluginAudioProcessor& getModel();

    /** Runs what was posted to the message thread (and due timers) until
        nothing is left, as the event loop would between two inputs. */
    void runPendingMessages();

    const juce::File& getHome() const noexcept   { return home; }

    /** The names of everything a folder holds, sorted: what a target compares
        to see that it left or made no other file. */
    static juce::StringArray namesIn (const juce::File& folder);

    FuzzLibrarian librarian;
    FuzzEditor editor;

private:
    FuzzEnvironment();

    struct SwallowedAlerts : Alerts::Handler
    {
        void showAlert (const juce::String&, const juce::String&) override {}
    };

    juce::File home;
    juce::ScopedJuceInitialiser_GUI juce;
    SwallowedAlerts alerts;
    MidiDevices::ScopedProviders providers { { std::make_shared<CheckingMidiProvider>() } };
    std::unique_ptr<PluginAudioProcessor> model;
};
