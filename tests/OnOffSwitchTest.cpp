/*
 * Checks, for every row whose type lists Off then On, that one host value gives three things that
 * agree: the single controller sent to the open output (64 for on, 0 for off), the preset word (1
 * or 0) and the displayed text. Host values are probed densely around 0.5, -0.5 and 1.5, so the
 * threshold and values outside 0..1 are both covered.
 */
#include <gtest/gtest.h>

#include "model/PluginAudioProcessor.h"
#include "tests/FakeMidiProvider.h"
#include "tests/TestSupport.h"

#include <cmath>

namespace
{
    /** Values on both sides of v: every float within a few steps of it, then
        steps of 1e-5 and 1e-3 further out. */
    std::vector<float> around (float v)
    {
        // For one centre this gives 1 + 2 × (64 + 100 + 100) = 529 values; stepping with nextafter
        // toward ±10 walks one representable float at a time, so the floats just below and just
        // above 0.5 are both tried.
        std::vector<float> values { v };
        for (const float direction : { -1.0f, 1.0f })
        {
            float next = v;
            for (int i = 0; i < 64; ++i)
                values.push_back (next = std::nextafter (next, direction * 10.0f));
            for (int i = 1; i <= 100; ++i)
                values.push_back (v + direction * (float) i * 1e-5f);
            for (int i = 1; i <= 100; ++i)
                values.push_back (v + direction * (float) i * 1e-3f);
        }
        return values;
    }
}

TEST (OnOffSwitches, ControllerWordAndTextAgreeForEveryHostValue)
{
    ScopedTestHome home;
    ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray {}, juce::StringArray { "Synth Out" }) };
    PluginAudioProcessor model;
    // Ports are rescanned after the fake provider is installed and before the output is opened by
    // name.
    model.rescanMidiPorts();
    ASSERT_TRUE (model.openMidiOut ("Synth Out", false));

    std::vector<float> values;
    for (const float centre : { 0.5f, -0.5f, 1.5f })
        for (const float v : around (centre))
            values.push_back (v);

    int switches = 0;
    for (int index = 0; index < model.parameters.getNumParameters(); ++index)
    {
        const auto* row = model.parameters.getRow (index);
        if (row == nullptr || row->type != "|Off| |On|")
            continue;
        ++switches;

        for (const float v : values)
        {
            // Cleared before each set, so the single message checked below can only come from this
            // setParameter call.
            midi.provider->clearSent();
            model.setParameter (index, v);

            // A switch is on from half way; anything below, and every value
            // below 0, is off.
            const bool on = v >= 0.5f;
            const auto label = row->name + " at " + juce::String (v, 9);

            const auto sent = midi.provider->getSentMessages();
            ASSERT_EQ (sent.size(), 1u) << label;
            EXPECT_EQ (sent[0].getControllerValue(), on ? 64 : 0) << label;
            EXPECT_EQ (model.getCurrentPresetCopy().getWord (row->structureId), on ? 1 : 0) << label;
            EXPECT_EQ (model.getParameterText (index), on ? "On" : "Off") << label;
        }
    }

    // The embedded table has seven such rows; any change to its Off/On rows changes this count.
    EXPECT_EQ (switches, 7);
}
