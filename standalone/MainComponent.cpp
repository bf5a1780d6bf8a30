#include "standalone/MainComponent.h"
#include "simulator/SimulatorPortProvider.h"

MainComponent::MainComponent (bool useSimulatorWhenNoPortsSaved)
{
    // Before the editor exists, so that it sees the output open and shows no
    // first-start hint.
    if (useSimulatorWhenNoPortsSaved)
        openSimulatorWhereNoPortIsSaved();

    setSize (880, 620);
    editor.reset (model.createEditor());
    addAndMakeVisible (*editor);
}

MainComponent::~MainComponent()
{
    // The editor goes first: it unregisters itself from the model.
    model.editorBeingDeleted (editor.get());
    editor.reset();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void MainComponent::openSimulatorWhereNoPortIsSaved()
{
    const bool openInput = model.properties->getValue ("DefaultMidiInput").isEmpty();
    const bool openOutput = model.properties->getValue ("DefaultMidiOutput").isEmpty();
    if (! openInput && ! openOutput)
        return;

    model.rescanMidiPorts();
    if (openInput)
        model.openMidiIn (SimulatorPortProvider::portName, false);
    if (openOutput)
        model.openMidiOut (SimulatorPortProvider::portName, false);

    // The model asked for the sound before any port was open.
    model.requestPanelSound();
}
