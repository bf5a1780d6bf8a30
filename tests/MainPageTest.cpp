/*
 * Tests the editor's main page against the fixture's simulated instrument, driving sliders,
 * buttons, routing knobs and lamps and then checking three places: the model's parameter values,
 * the instrument's edit buffer, and the controller messages it received. The MainPage fixture adds
 * name-based lookups and a controller filter to EditorWithInstrument. Tests that change the model
 * call oneTick or waitFor before reading the page, because the page only shows model values on its
 * timer. Tests that touch controls read the instrument only after waitUntilIdle, so messages still
 * in transit are counted.
 */
#include "tests/EditorFixture.h"
#include "editor/MidiLed.h"
#include "editor/PanelSorvanta.h"
#include "editor/SystemFontScan.h"

#include <set>

using namespace editor_test;

namespace
{
    struct MainPage : EditorWithInstrument
    {
        // Every lookup below searches this page's children, so only controls placed directly on
        // the main page are found.
        PanelSorvanta& page() const { return *editor->getMainPage(); }

        // Finds a slider by component name and reports the name if the lookup fails.
        juce::Slider& slider (const char* name) const
        {
            auto* s = findChild<juce::Slider> (page(), name);
            EXPECT_NE (s, nullptr) << name;
            return *s;
        }

        // Finds a button by component name and reports the name if the lookup fails.
        juce::Button& button (const char* name) const
        {
            auto* b = findChild<juce::Button> (page(), name);
            EXPECT_NE (b, nullptr) << name;
            return *b;
        }

        // Waits for the instrument to go idle first, so controllers still in flight are included,
        // then keeps only control-change messages.
        std::vector<juce::MidiMessage> controlChangesReceived() const
        {
            EXPECT_TRUE (instrument.waitUntilIdle());
            std::vector<juce::MidiMessage> result;
            for (const auto& m : instrument.getReceivedMessages())
                if (m.isController())
                    result.push_back (m);
            return result;
        }
    };
}

// Every named child must map to a parameter; a named control that is neither a slider nor a button
// fails the test. The collected names are compared at the end, so a missing or extra control also
// fails.
TEST_F (MainPage, EveryNamedControlEditsItsParameterAndTheInstrumentFollows)
{
    std::set<juce::String> bound;

    for (auto* child : page().getChildren())
    {
        const auto name = child->getName();
        if (name.isEmpty())
            continue;

        const int index = model->parameters.getParameterIDFromName (name);
        ASSERT_GE (index, 0) << name << " is named like no parameter";
        bound.insert (name);
        // Cleared per control, so the check at the end of the loop sees only this control's
        // traffic.
        instrument.clearReceivedMessages();

        if (auto* s = dynamic_cast<juce::Slider*> (child))
        {
            // Picking whichever of 0.75 and 0.25 differs from the current value guarantees a real
            // change; a slider at 0.75 goes to 0.25, any other goes to 0.75.
            s->setValue (s->getValue() == 0.75 ? 0.25 : 0.75, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (modelValue (name.toRawUTF8()), (float) s->getValue()) << name;
            ASSERT_TRUE (instrument.waitUntilIdle());
            // The edit buffer holds 14-bit words: 0.75 maps to 0.75 × 16383 = 12287.25, and the
            // tolerance of 1 covers the rounding.
            EXPECT_NEAR (instrument.getEditBuffer()[(size_t) word (name.toRawUTF8())], s->getValue() * 16383.0, 1.0) << name;
        }
        else if (auto* b = dynamic_cast<juce::Button*> (child))
        {
            // Flipping the current state guarantees a change whichever way the switch started.
            const bool on = ! b->getToggleState();
            b->setToggleState (on, juce::sendNotification);
            EXPECT_EQ (modelValue (name.toRawUTF8()), on ? 1.0f : 0.0f) << name;
            ASSERT_TRUE (instrument.waitUntilIdle());
            EXPECT_EQ (instrument.getEditBuffer()[(size_t) word (name.toRawUTF8())], on ? 1 : 0) << name;
        }
        else
        {
            ADD_FAILURE() << name << " is neither a knob nor a switch";
        }

        EXPECT_FALSE (controlChangesReceived().empty()) << name;
    }

    // Twenty-three names; exact set equality catches both an unbound control and an unexpected
    // one.
    const std::set<juce::String> expected {
        "VCO2Frequency", "FilterCutoffFreq", "FilterEGAttack", "Glide", "FilterEGDecay", "FilterEGSustain",
        "FilterEGRelease", "VolumeEGAttack", "VolumeEGDecay", "VolumeEGSustain", "VolumeEGRelease",
        "VCO1Level", "VCO2Level", "FilterResonance", "FilterEGAmount", "LFORate", "PitchLFOAmount",
        "OutputLevel", "GlideRate", "Release", "VCO1Waveform", "VCO2Waveform", "FilterLFOAmount"
    };
    EXPECT_EQ (bound, expected);
}

// Knob turns made on the instrument reach the page within one poll tick, and the poll itself sends
// no controllers back.
TEST_F (MainPage, ThePollShowsTheInstrumentsKnobsWithinOneTickAndSendsNothingBack)
{
    // Release is flipped relative to its starting state, so the change is visible either way.
    const bool releaseWasOn = modelValue ("Release") >= 0.5f;

    // 16383 is the top of a 14-bit word, which the model holds as 1.0.
    ASSERT_TRUE (instrument.turnKnob (word ("FilterCutoffFreq"), 16383));
    ASSERT_TRUE (instrument.turnKnob (word ("Release"), releaseWasOn ? 0 : 1));
    ASSERT_TRUE (waitFor ([&] { return modelValue ("FilterCutoffFreq") == 1.0f
                                      && (modelValue ("Release") >= 0.5f) != releaseWasOn; }));

    // Timing starts only after the model holds both values, so only the page's own poll delay is
    // measured.
    const auto arrived = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (waitFor ([&] { return slider ("FilterCutoffFreq").getValue() == 1.0
                                      && button ("Release").getToggleState() != releaseWasOn; }, 500));
    // One 50 ms tick, with room for a busy machine's late timer.
    EXPECT_EQ (editor->getTimerInterval (1), 50);
    EXPECT_LE (juce::Time::getMillisecondCounter() - arrived, 150u);

    // More than two 50 ms ticks run here; any echo from the poll would show up as a controller.
    runLoop (120);
    EXPECT_TRUE (controlChangesReceived().empty());
}

TEST_F (MainPage, AToggleShowsOnFromExactlyHalfUp)
{
    // 0.49 shows off and 0.5 shows on, so the threshold is inclusive at exactly one half.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.49f, false }, { 0.5f, true }, { 1.0f, true } };

    for (const auto& [value, shownOn] : cases)
    {
        setModelValue ("Glide", value);
        oneTick();
        EXPECT_EQ (button ("Glide").getToggleState(), shownOn) << value;
    }
}

// For each knob: set it to 0.6, touch it with alt held, then expect 0 in the knob, the model and
// the instrument's edit buffer.
TEST_F (MainPage, AltResetsAKnobToItsDefaultAndSendsIt)
{
    // The routing knob resets the envelope slider it edits.
    const std::pair<const char*, const char*> cases[] = {
        { "FilterCutoffFreq", "FilterCutoffFreq" },
        { "", "FilterEGDecay" },
    };

    setModelValue ("Release", 0.0f);   // the routing knob edits decay
    // One tick lets the page read Release before the routing knob is used.
    oneTick();

    for (const auto& [knobName, parameterName] : cases)
    {
        // The empty name selects the filter routing knob, which with Release off must reset
        // FilterEGDecay.
        auto& knob = *(juce::String (knobName).isEmpty() ? page().filterDecayReleaseKnob.get() : &slider (knobName));
        // Moving to 0.6 first makes the reset to 0 observable.
        knob.setValue (0.6, juce::sendNotificationSync);
        ASSERT_FLOAT_EQ (modelValue (parameterName), 0.6f) << parameterName;

        {
            // The user touches the knob with alt held.
            ScopedModifiers alt (juce::ModifierKeys::altModifier);
            knob.setValue (0.65, juce::sendNotificationSync);
            // The modifier stays held only inside these braces, so the checks below run with alt
            // released.
            runLoop (20);
        }

        EXPECT_EQ (knob.getValue(), 0.0) << parameterName;
        EXPECT_EQ (modelValue (parameterName), 0.0f) << parameterName;
        ASSERT_TRUE (instrument.waitUntilIdle());
        EXPECT_EQ (instrument.getEditBuffer()[(size_t) word (parameterName)], 0) << parameterName;
    }
}

TEST_F (MainPage, AFullTurnTakesOneHundredPixelsOrFourHundredWithShift)
{
    // No modifier: 50 pixels give 0.5, so a full turn takes 100. Shift: 50 pixels give 0.125 and
    // 400 give 1.0, so a full turn takes 400.
    const std::tuple<juce::ModifierKeys, int, double> cases[] = {
        { {}, 50, 0.5 },
        { juce::ModifierKeys::shiftModifier, 50, 0.125 },
        { juce::ModifierKeys::shiftModifier, 400, 1.0 },
    };

    for (const auto& [keys, pixels, expected] : cases)
    {
        // The routing knob must drag at the same rate as a plain slider.
        for (auto* knob : { &slider ("OutputLevel"), page().volumeDecayReleaseKnob.get() })
        {
            knob->setValue (0.0, juce::sendNotificationSync);
            dragUp (*knob, pixels, keys);
            EXPECT_NEAR (knob->getValue(), expected, 1e-6) << pixels << (keys.isShiftDown() ? " with shift" : "");
        }
        // Only the OutputLevel slider edits this parameter; the routing knob writes an envelope
        // parameter.
        EXPECT_NEAR (modelValue ("OutputLevel"), expected, 1e-6);
    }
}

// The host log must show begin, value and end in this order for drags and clicks, and a routing
// knob must report under the envelope parameter it edits.
TEST_F (MainPage, GesturesEncloseDragsAndClicksInTheHostsOrder)
{
    HostLog log;
    model->addListener (&log);

    // Log entries carry the parameter index as text.
    const auto cutoff = std::to_string (parameter ("FilterCutoffFreq"));
    slider ("FilterCutoffFreq").setValue (0.2, juce::sendNotificationSync);
    log.clear();
    dragUp (slider ("FilterCutoffFreq"), 30);
    // A slider drag logs one value before its begin, unlike the click and the routing-knob drag
    // below.
    EXPECT_EQ (log.collapsed(), (std::vector<std::string> { "value " + cutoff, "begin " + cutoff, "value " + cutoff, "end " + cutoff }));

    const auto release = std::to_string (parameter ("Release"));
    log.clear();
    button ("Release").triggerClick();
    runLoop (20);
    EXPECT_EQ (log.collapsed(), (std::vector<std::string> { "begin " + release, "value " + release, "end " + release }));

    // A routing knob stands for the envelope slider it edits.
    const auto decay = std::to_string (parameter ("FilterEGDecay"));
    // With Release off, the filter routing knob edits FilterEGDecay.
    button ("Release").setToggleState (false, juce::sendNotification);
    page().filterDecayReleaseKnob->setValue (0.1, juce::sendNotificationSync);
    log.clear();
    dragUp (*page().filterDecayReleaseKnob, 30);
    EXPECT_EQ (log.collapsed(), (std::vector<std::string> { "begin " + decay, "value " + decay, "end " + decay }));

    model->removeListener (&log);
}

TEST_F (MainPage, RoutingKnobsFollowReleaseAndTheReleaseMode)
{
    struct Case { bool releaseOn; const char* releaseMode; bool editsRelease; };
    // Only Release on together with RELEASE_MODE "1" routes to release; "0", an empty string and a
    // missing property all route to decay.
    const Case cases[] = {
        { false, "1", false },
        { true,  "1", true },
        { true,  "0", false },
        { true,  "",  false },
        { true,  nullptr, false },
    };

    const std::tuple<juce::Slider*, const char*, const char*> knobs[] = {
        { page().filterDecayReleaseKnob.get(), "FilterEGDecay", "FilterEGRelease" },
        { page().volumeDecayReleaseKnob.get(), "VolumeEGDecay", "VolumeEGRelease" },
    };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.releaseOn ? "Release on" : "Release off") + ", RELEASE_MODE " + (c.releaseMode != nullptr ? c.releaseMode : "absent");

        // The absent case removes the property, so it is tested apart from an empty value.
        if (c.releaseMode != nullptr)
            model->properties->setValue ("RELEASE_MODE", c.releaseMode);
        else
            model->properties->removeValue ("RELEASE_MODE");
        setModelValue ("Release", c.releaseOn ? 1.0f : 0.0f);

        for (const auto& [knob, decayName, releaseName] : knobs)
        {
            // Distinct values, 0.2 and 0.7, show which parameter the knob displays after the tick.
            setModelValue (decayName, 0.2f);
            setModelValue (releaseName, 0.7f);
            oneTick();
            const auto* shown = c.editsRelease ? releaseName : decayName;
            EXPECT_FLOAT_EQ ((float) knob->getValue(), modelValue (shown)) << label << ", " << decayName;

            ASSERT_TRUE (instrument.waitUntilIdle());
            instrument.clearReceivedMessages();
            knob->setValue (0.45, juce::sendNotificationSync);

            EXPECT_FLOAT_EQ (modelValue (c.editsRelease ? releaseName : decayName), 0.45f) << label;
            // The parameter not routed to must keep its earlier value, 0.2 or 0.7.
            EXPECT_FLOAT_EQ (modelValue (c.editsRelease ? decayName : releaseName), c.editsRelease ? 0.2f : 0.7f) << label;

            // Only the routed parameter's controller pair goes out.
            const auto* row = model->parameters.getRow (parameter (shown));
            // An empty list also passes this loop.
            for (const auto& m : controlChangesReceived())
                EXPECT_TRUE (m.getControllerNumber() == row->controllerMsb || m.getControllerNumber() == row->controllerLsb)
                    << label << ": controller " << m.getControllerNumber();
        }
    }
}

TEST_F (MainPage, KnobBehaviorSetsTheDragStyleOfEveryKnob)
{
    // The order matters: "Unknown" follows "Horizontal", so its unchanged style is
    // RotaryHorizontalDrag.
    const std::pair<const char*, juce::Slider::SliderStyle> cases[] = {
        { "Rotary", juce::Slider::Rotary },
        { "Horizontal", juce::Slider::RotaryHorizontalDrag },
        { "Unknown", juce::Slider::RotaryHorizontalDrag },   // left as it was
        { "Vertical", juce::Slider::RotaryVerticalDrag },
    };

    for (const auto& [behavior, style] : cases)
    {
        model->properties->setValue ("KnobBehavior", behavior);
        oneTick();
        for (auto* child : page().getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (child))
                EXPECT_EQ (s->getSliderStyle(), style) << behavior << ", " << s->getName();
    }
}

TEST_F (MainPage, TheLedsBlinkForTrafficAndGoOutFiftyMillisecondsAfterTheLast)
{
    auto& out = *page().midiOutLed;
    auto& in = *page().midiInLed;
    ASSERT_FALSE (out.isLit());

    // A burst faster than the lamp's 50 ms keeps it lit throughout.
    juce::uint32 lastSent = 0;
    // Ten model changes 5 ms apart; each must light the outgoing lamp, and the 5 ms gaps are
    // shorter than the 50 ms lamp time.
    for (int i = 0; i < 10; ++i)
    {
        setModelValue ("LFORate", (float) i / 10.0f);
        lastSent = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (waitFor ([&] { return out.isLit(); }, 1000)) << "message " << i;
        runLoop (5);
    }

    // Only the lower bound is firm: a busy machine delays timers, never hastens them.
    ASSERT_TRUE (waitFor ([&] { return ! out.isLit(); }, 2000));
    const auto litAfterLast = juce::Time::getMillisecondCounter() - lastSent;
    // 45 ms allows 5 ms under the nominal 50 ms.
    EXPECT_GE (litAfterLast, 45u);

    // The instrument's own knob lights the incoming lamp only: nothing is echoed.
    ASSERT_TRUE (instrument.turnKnob (word ("LFORate"), 100));
    ASSERT_TRUE (waitFor ([&] { return in.isLit(); }, 1000));
    // Seeing only the incoming lamp lit shows the page did not echo the instrument's change.
    EXPECT_FALSE (out.isLit());
    EXPECT_FALSE (page().spareLed->isLit());
}

TEST_F (MainPage, TheValueOfTheKnobUnderTheMouseShowsBelowIt)
{
    // Its text is in a system font: it shows once the font folders are read.
    ASSERT_TRUE (waitFor ([] { return SystemFontScan::isDone(); }, 20000));

    auto& knob = slider ("FilterCutoffFreq");
    setModelValue ("FilterCutoffFreq", 0.5f);
    oneTick();

    // The pop-up label belongs to the editor, not the page, so it is positioned in editor
    // coordinates.
    auto& label = *editor->getPopValue();
    // Asking for the knob must show the model's text for that parameter.
    editor->updatePopValue (&knob);
    ASSERT_TRUE (label.isVisible());
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (label.getText(), model->getParameterText (parameter ("FilterCutoffFreq")));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto knobInEditor = editor->getLocalArea (&page(), knob.getBounds());
    EXPECT_EQ (label.getBounds().getCentreX(), knobInEditor.getCentreX());
    // The label may overlap the knob's bottom by at most 8 pixels.
    EXPECT_GE (label.getY(), knobInEditor.getBottom() - 8);
    EXPECT_LE (label.getBottom(), editor->getHeight());
    // Being the editor's last child places the label above every page.
    EXPECT_EQ (editor->getIndexOfChildComponent (&label), editor->getNumChildComponents() - 1)
        << "the label lies above every page";

    // Off the knobs, and over an unbound control, it goes away.
    for (juce::Component* elsewhere : { (juce::Component*) nullptr, (juce::Component*) page().midiInLed.get(), (juce::Component*) &page() })
    {
        // Showing the label over the knob first means each hiding case starts from a visible
        // label: null, an unbound lamp, and the page itself.
        editor->updatePopValue (&knob);
        editor->updatePopValue (elsewhere);
        EXPECT_FALSE (label.isVisible());
    }
}
