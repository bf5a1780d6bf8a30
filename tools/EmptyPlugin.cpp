// The yardstick for the plug-in editor's close (and open) figures: a JUCE
// VST3 plug-in of the same kind as ours whose editor is an 880 x 620
// component with nothing in it. Built only to be measured
// (scripts/measure-performance.sh, through tools/EditorOpenHost.cpp).

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    // The editor holds no child components and only fills itself grey, so measured times show
    // JUCE's own cost for an editor of this size.
    class EmptyEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit EmptyEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            setSize (880, 620);
        }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::lightgrey); }
    };

    // Stereo in and out buses with a processBlock that does nothing; every state and program call
    // is empty, so loading costs no more than JUCE's VST3 wrapper.
    class EmptyPlugin : public juce::AudioProcessor
    {
    public:
        EmptyPlugin()
            : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo()))
        {
        }

        const juce::String getName() const override                  { return "Sorvanta Empty Plugin"; }
        void prepareToPlay (double, int) override                    {}
        void releaseResources() override                             {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                 { return 0.0; }
        // Reporting MIDI in and out, together with the buses above, sets which ports a host sees
        // for this plug-in.
        bool acceptsMidi() const override                            { return true; }
        bool producesMidi() const override                           { return true; }
        // Each call makes a new editor that the caller owns; EditorOpenHost holds it in a
        // unique_ptr and calls editorBeingDeleted before deleting it.
        juce::AudioProcessorEditor* createEditor() override          { return new EmptyEditor (*this); }
        bool hasEditor() const override                              { return true; }
        // There is one program with an empty name, and any request to change it is ignored.
        int getNumPrograms() override                                { return 1; }
        int getCurrentProgram() override                             { return 0; }
        void setCurrentProgram (int) override                        {}
        const juce::String getProgramName (int) override             { return {}; }
        void changeProgramName (int, const juce::String&) override   {}
        // Saving leaves the block empty, and restoring ignores whatever data it is given.
        void getStateInformation (juce::MemoryBlock&) override       {}
        void setStateInformation (const void*, int) override         {}
    };
}

// The JUCE plug-in wrapper calls this to make the processor; each call returns a new instance that
// the caller owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyPlugin();
}
