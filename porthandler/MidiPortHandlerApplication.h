#pragma once

#include "porthandler/MidiPortHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The windowless program around MidiPortHandler: one instance at a time,
    ending when the handler says nobody needs it any more. */
class MidiPortHandlerApplication : public juce::JUCEApplication
{
public:
    MidiPortHandlerApplication() = default;

    const juce::String getApplicationName() override       { return "Sorvanta MidiPortHandler"; }
    const juce::String getApplicationVersion() override    { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override             { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<MidiPortHandler> handler;
};
