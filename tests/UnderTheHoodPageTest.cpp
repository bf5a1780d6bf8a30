/*
 * Tests the editor's under-the-hood page through the shared sound-page fixture, with page()
 * pointed at this panel so the fixture's helpers look up controls by component name there. The
 * tests cover the set of named controls that edit parameters, a switch click's round trip to the
 * model and the cable, the clock-divider arrows, the look, range and frames of the stepped knobs,
 * the lamps, each control's bounds against the layout table, and the exact sizes of the page's
 * embedded pictures.
 */
#include "tests/SoundPageFixture.h"
#include "editor/Chickenheadbig3_LookAndFeel.h"
#include "editor/Chickenheadbig8_LookAndFeel.h"
#include "editor/KnobBBig_LookAndFeel.h"
#include "editor/PanelUnderTheWood.h"
#include "editor/UnderTheHoodPageLayout.h"

#include <BinaryData.h>

using namespace editor_test;

namespace
{
    struct UnderTheHoodPage : SoundPageFixture
    {
        PanelUnderTheWood& hood() const             { return *editor->getUnderTheWoodPage(); }
        // page() returns the same panel as hood(), so every fixture helper that searches page()
        // searches this panel.
        juce::Component& page() const override      { return hood(); }
        juce::Slider& slider (const char* name) const { return child<juce::Slider> (name); }
    };
}

TEST_F (UnderTheHoodPage, EveryNamedControlEditsItsParameterAndTheInstrumentReceivesIt)
{
    const auto edited = editEveryNamedControl();
    const std::set<juce::String> expected {
        "LFOClockDivider", "VCO2BeatFrequency", "LFOMIDISync", "LFOKBTrigger", "VCOReset", "LegatoGlide",
        "FilterKBAmount", "FilterVelocitySens", "VolumeVelocitySens", "ExtInputLevel", "GlideType",
        "KeyPriority", "TriggerMode", "BendUpAmount", "BendDownAmount",
    };
    // Set equality fails on a missing name and on an extra one alike.
    EXPECT_EQ (edited, expected);
}

TEST_F (UnderTheHoodPage, ASwitchClickTogglesItAndTheEditorSendsIt)
{
    auto& sync = child<juce::Button> ("LFOMIDISync");
    // The list is built once, before any click: the first pass expects the opposite of the
    // starting state and the second expects the starting state again, so two clicks leave the
    // switch where it began.
    for (bool expectedOn : { ! sync.getToggleState(), sync.getToggleState() })
    {
        quietCable();
        sync.triggerClick();
        ASSERT_TRUE (waitFor ([&] { return sync.getToggleState() == expectedOn; }, 1000));
        // The model holds the switch as 1.0 when on and 0.0 when off.
        EXPECT_EQ (modelValue ("LFOMIDISync"), expectedOn ? 1.0f : 0.0f);
        EXPECT_FALSE (controlChangesReceived().empty());
    }
}

TEST_F (UnderTheHoodPage, ClockDividerArrowsStepTheListAndStopAtItsEnds)
{
    checkClockDividerArrows (1, *hood().LFOClockDivider, *hood().clockDividerUpButton, *hood().clockDividerDownButton);
}

TEST_F (UnderTheHoodPage, EveryArrowClickMovesOneEntryAndSendsItOnce)
{
    for (const bool pollBetween : { true, false })
    {
        SCOPED_TRACE (pollBetween ? "a poll between each click and its notification" : "clicks");
        checkClockDividerWalk (1, *hood().LFOClockDivider, *hood().clockDividerUpButton, *hood().clockDividerDownButton, pollBetween);
    }
}

TEST_F (UnderTheHoodPage, PointerKnobsTakeTheirPositionsAndShowTheirFrames)
{
    // Each case gives a knob's name, the look-and-feel class it must use and its maximum position;
    // bBig knobs are checked only for look and maximum.
    enum Look { bBig, pointer3, pointer8 };
    const std::tuple<const char*, Look, int> cases[] = {
        { "VCO2BeatFrequency", bBig, 1 }, { "ExtInputLevel", bBig, 1 },
        { "GlideType", pointer3, 2 }, { "KeyPriority", pointer3, 2 }, { "TriggerMode", pointer3, 2 },
        { "BendUpAmount", pointer8, 7 }, { "BendDownAmount", pointer8, 7 },
    };

    for (const auto& [name, look, maximum] : cases)
    {
        auto& knob = slider (name);
        auto& lf = knob.getLookAndFeel();
        const bool matches = look == bBig ? dynamic_cast<KnobBBig_LookAndFeel*> (&lf) != nullptr
                           : look == pointer3 ? dynamic_cast<Chickenheadbig3_LookAndFeel*> (&lf) != nullptr
                                              : dynamic_cast<Chickenheadbig8_LookAndFeel*> (&lf) != nullptr;
        EXPECT_TRUE (matches) << name;
        EXPECT_EQ (knob.getMaximum(), (double) maximum) << name;
        if (look == bBig)
            continue;

        // Every position shows its own frame, and nothing between positions exists.
        std::vector<juce::Image> frames;
        for (int position = 0; position <= maximum; ++position)
        {
            // A value 0.3 past a position must read back as that position, e.g. 2.3 on a pointer3
            // knob reads 2, so the knob keeps only whole positions.
            knob.setValue (position + 0.3, juce::dontSendNotification);
            EXPECT_EQ (knob.getValue(), (double) position) << name;
            frames.push_back (knob.createComponentSnapshot (knob.getLocalBounds()));
        }
        // Each frame is compared with the one before it, so a pointer8 knob gives eight frames and
        // seven comparisons; both pixel loops stop at the first difference.
        for (size_t a = 1; a < frames.size(); ++a)
        {
            bool differ = false;
            for (int y = 0; y < frames[a].getHeight() && ! differ; ++y)
                for (int x = 0; x < frames[a].getWidth() && ! differ; ++x)
                    differ = frames[a].getPixelAt (x, y) != frames[a - 1].getPixelAt (x, y);
            EXPECT_TRUE (differ) << name << " position " << a;
        }
    }
}

TEST_F (UnderTheHoodPage, TheLampsBlinkWhileThePageIsCurrent)
{
    checkLedsFollowTraffic (1, *hood().midiOutLed, *hood().midiInLed);
}

TEST_F (UnderTheHoodPage, ControlsSitWhereTheBackgroundPrintsThem)
{
    // checked is both the count and the child index, so the layout entries must list the children
    // in their order, and the final count check rejects any child beyond the table.
    int checked = 0;
    for (const auto& c : UnderTheHoodPageLayout::controls)
    {
        auto* component = hood().getChildComponent (checked++);
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (c.x, c.y, c.width, c.height)) << std::string (c.name);
        // Only entries flagged namedComponent must carry their layout name as the component name.
        if (c.namedComponent)
            EXPECT_EQ (component->getName(), juce::String (std::string (c.name))) << std::string (c.name);
    }
    EXPECT_EQ (checked, hood().getNumChildComponents());
}

TEST (UnderTheHoodPagePictures, HaveTheirExactSizes)
{
    const struct { const char* name; int width, height; } pictures[] = {
        { "underthehoodpage_1_back_png", 880, 620 },
        { "pushbutton_square_off_png", 43, 43 }, { "pushbutton_square_on_png", 43, 43 },
        { "arrow_up_png", 13, 12 }, { "arrow_down_png", 13, 12 },
    };

    for (const auto& p : pictures)
    {
        int size = 0;
        // getNamedResource fills size and gives null for an unknown name; the bytes are then
        // decoded, so an unreadable image fails before its size is compared.
        const auto* data = BinaryData::getNamedResource (p.name, size);
        ASSERT_NE (data, nullptr) << p.name;
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getWidth(), p.width) << p.name;
        EXPECT_EQ (image.getHeight(), p.height) << p.name;
    }
}
