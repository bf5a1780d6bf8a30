/*
 * Exercises the extended sound page, which the editor shows as panel 2. The fixture gives
 * SoundPageFixture's shared checks this page through page(), and reaches controls by name. The
 * tests cover editing through named controls, the RELEASE_MODE property linking decay and release,
 * and the linked overlay appearing only in the page's own painting. They also cover the clock
 * divider's arrows and box, which look-and-feel each knob uses, and whether every child's bounds
 * and name match ExtendedPageLayout. The embedded pictures are checked for their pixel sizes.
 */
#include "tests/SoundPageFixture.h"
#include "editor/Chickenheadsmall3_LookAndFeel.h"
#include "editor/ExtendedPageLayout.h"
#include "editor/KnobASmall_LookAndFeel.h"
#include "editor/KnobBSmall_LookAndFeel.h"
#include "editor/PanelExtended.h"

#include <BinaryData.h>

using namespace editor_test;

namespace
{
    struct ExtendedPage : SoundPageFixture
    {
        PanelExtended& extended() const            { return *editor->getExtendedPage(); }
        // Overrides the fixture's page() so its shared helpers act on the extended page.
        juce::Component& page() const override     { return extended(); }
        juce::Slider& slider (const char* name) const { return child<juce::Slider> (name); }

        // A null mode removes the property, so the tests can also check the page with no setting
        // at all.
        void setReleaseMode (const char* mode)
        {
            if (mode != nullptr)
                model->properties->setValue ("RELEASE_MODE", mode);
            else
                model->properties->removeValue ("RELEASE_MODE");
        }

        /** The page's own painting, without its controls. */
        juce::Image paintedGround() const
        {
            // The image is the size of a page (880 by 544) and starts cleared. Only paint() is
            // called, so child controls are absent and pixel differences come from the background
            // and overlay alone.
            juce::Image image (juce::Image::RGB, 880, 544, true);
            juce::Graphics g (image);
            extended().paint (g);
            return image;
        }
    };
}

TEST_F (ExtendedPage, EveryNamedControlEditsItsParameterAndTheInstrumentReceivesIt)
{
    // Mode "1" unlinks them; without that, turning a decay knob would also send the release and
    // the edited set would differ.
    setReleaseMode ("1");   // decay and release apart, so each knob sends only its own
    const auto edited = editEveryNamedControl();
    EXPECT_EQ (edited, parametersExcept ({ "VCO2hardSync", "Release", "LfoShape", "ModWheel" }));
}

TEST_F (ExtendedPage, DecayAndReleaseMoveTogetherOnlyWhileTheReleaseModeLinksThem)
{
    struct Case { const char* releaseMode; bool linked; };
    // "0", an empty value and an absent property all link; "1" and "2" keep them apart.
    const Case modes[] = { { "0", true }, { "", true }, { nullptr, true }, { "1", false }, { "2", false } };

    // Each pair appears in both orders, so turning either knob of a pair is tested.
    const std::pair<const char*, const char*> pairs[] = {
        { "FilterEGDecay", "FilterEGRelease" }, { "FilterEGRelease", "FilterEGDecay" },
        { "VolumeEGDecay", "VolumeEGRelease" }, { "VolumeEGRelease", "VolumeEGDecay" },
    };

    for (const auto& mode : modes)
    {
        setReleaseMode (mode.releaseMode);
        for (const auto& [turned, partner] : pairs)
        {
            const auto label = juce::String ("RELEASE_MODE ") + (mode.releaseMode != nullptr ? mode.releaseMode : "absent") + ", " + turned;
            setModelValue (turned, 0.2f);
            setModelValue (partner, 0.7f);
            quietCable();

            // Both sliders are first brought in line with the model silently, so the only notified
            // change is the synchronous turn to 0.45.
            slider (turned).setValue (0.2, juce::dontSendNotification);
            slider (partner).setValue (0.7, juce::dontSendNotification);
            slider (turned).setValue (0.45, juce::sendNotificationSync);

            EXPECT_FLOAT_EQ (modelValue (turned), 0.45f) << label;
            EXPECT_FLOAT_EQ ((float) slider (partner).getValue(), mode.linked ? 0.45f : 0.7f) << label;
            EXPECT_FLOAT_EQ (modelValue (partner), mode.linked ? 0.45f : 0.7f) << label;

            // The instrument hears of the partner too, through its own controllers.
            ASSERT_TRUE (instrument.waitUntilIdle());
            const auto partnerWord = instrument.getEditBuffer()[(size_t) word (partner)];
            // 0.45 times 16383 rounds to 7372. A linked partner must land within one step of it,
            // and an unlinked one, left near 0.7, must not.
            EXPECT_EQ (std::abs (partnerWord - (int) std::lround (0.45 * 16383.0)) <= 1, mode.linked) << label << ": " << partnerWord;
        }
    }
}

TEST_F (ExtendedPage, ValuesFromTheInstrumentAreShownAsTheyAreEvenWhenLinked)
{
    setReleaseMode ("0");
    // Makes the extended page current, so the poll after the model change updates these sliders.
    editor->switchEditorPanel (2);
    setModelValue ("FilterEGDecay", 0.2f);
    setModelValue ("FilterEGRelease", 0.7f);
    quietCable();

    oneTick();
    runLoop (60);

    EXPECT_FLOAT_EQ ((float) slider ("FilterEGDecay").getValue(), 0.2f);
    EXPECT_FLOAT_EQ ((float) slider ("FilterEGRelease").getValue(), 0.7f);
    // Values coming from the instrument are shown as they are; they do not trigger the link or
    // send anything back.
    EXPECT_TRUE (controlChangesReceived().empty());
}

TEST_F (ExtendedPage, TheLinkedOverlayIsDrawnOnlyInLinkedModeAndOnlyOverTheEnvelopes)
{
    setReleaseMode ("1");
    const auto independent = paintedGround();
    setReleaseMode ("0");
    const auto linked = paintedGround();

    const auto& o = ExtendedPageLayout::linkedOverlay;
    const juce::Rectangle<int> overlay (o.x, o.y, o.width, o.height);
    int differentInside = 0, differentOutside = 0;
    for (int y = 0; y < linked.getHeight(); ++y)
        for (int x = 0; x < linked.getWidth(); ++x)
            if (linked.getPixelAt (x, y) != independent.getPixelAt (x, y))
                ++(overlay.contains (x, y) ? differentInside : differentOutside);

    // Over 500 changed pixels inside the overlay rectangle show the overlay was drawn. None
    // outside shows that nothing else on the page depends on the mode.
    EXPECT_GT (differentInside, 500);
    EXPECT_EQ (differentOutside, 0);

    // Without the setting the page is linked too.
    setReleaseMode (nullptr);
    // Matches the absent case of the linking test above: with no setting the page treats decay and
    // release as linked.
    EXPECT_TRUE (extended().isReleaseLinked());
}

TEST_F (ExtendedPage, ClockDividerArrowsStepTheListAndStopAtItsEnds)
{
    checkClockDividerArrows (2, *extended().LFOClockDivider, *extended().clockDividerUpButton, *extended().clockDividerDownButton);
}

TEST_F (ExtendedPage, EveryArrowClickMovesOneEntryAndSendsItOnce)
{
    // Runs the walk both with a poll between each click and its notification, and with clicks
    // alone.
    for (const bool pollBetween : { true, false })
    {
        SCOPED_TRACE (pollBetween ? "a poll between each click and its notification" : "clicks");
        checkClockDividerWalk (2, *extended().LFOClockDivider, *extended().clockDividerUpButton, *extended().clockDividerDownButton, pollBetween);
    }
}

TEST_F (ExtendedPage, KnobLooksFollowTheirSize)
{
    enum Look { aSmall, bSmall, pointer3 };
    const std::pair<const char*, Look> cases[] = {
        { "FilterCutoffFreq", aSmall }, { "LFORate", aSmall },
        { "FilterEGDecay", bSmall }, { "VolumeVelocitySens", bSmall },
        { "BendUpAmount", bSmall }, { "BendDownAmount", bSmall },   // stepped, but sized for the film strip
        { "KeyPriority", pointer3 }, { "GlideType", pointer3 }, { "TriggerMode", pointer3 },
    };

    for (const auto& [name, look] : cases)
    {
        auto& lf = slider (name).getLookAndFeel();
        // The look is identified by its concrete type through dynamic_cast; each case must match
        // exactly one of the three.
        const bool matches = look == aSmall ? dynamic_cast<KnobASmall_LookAndFeel*> (&lf) != nullptr
                           : look == bSmall ? dynamic_cast<KnobBSmall_LookAndFeel*> (&lf) != nullptr
                                            : dynamic_cast<Chickenheadsmall3_LookAndFeel*> (&lf) != nullptr;
        EXPECT_TRUE (matches) << name;
    }

    // Stepped knobs take whole positions only.
    const std::tuple<const char*, double, double> steps[] = {
        { "TriggerMode", 1.4, 1.0 }, { "TriggerMode", 9.0, 2.0 }, { "BendUpAmount", 6.6, 7.0 }, { "BendDownAmount", 2.2, 2.0 },
    };
    // Values are rounded to whole positions: TriggerMode at 1.4 gives 1, BendUpAmount at 6.6 gives
    // 7 and BendDownAmount at 2.2 gives 2. TriggerMode at 9.0 shows 2, the top of its range.
    for (const auto& [name, asked, shown] : steps)
    {
        slider (name).setValue (asked, juce::dontSendNotification);
        EXPECT_EQ (slider (name).getValue(), shown) << name << " at " << asked;
    }
}

TEST_F (ExtendedPage, TheLampsBlinkWhileThePageIsCurrent)
{
    checkLedsFollowTraffic (2, *extended().midiOutLed, *extended().midiInLed);
}

TEST_F (ExtendedPage, ControlsSitWhereTheBackgroundPrintsThem)
{
    int checked = 0;
    for (const auto& c : ExtendedPageLayout::controls)
    {
        // This relies on the page adding its children in the order of
        // ExtendedPageLayout::controls. The final count check catches any extra child that the
        // table lacks.
        auto* component = extended().getChildComponent (checked++);
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (c.x, c.y, c.width, c.height)) << std::string (c.name);
        if (c.namedComponent)
            EXPECT_EQ (component->getName(), juce::String (std::string (c.name))) << std::string (c.name);
    }
    EXPECT_EQ (checked, extended().getNumChildComponents());
}

TEST (ExtendedPagePictures, HaveTheirExactSizes)
{
    const struct { const char* name; int width, height; } pictures[] = {
        { "extendedpage_1_back_png", 880, 620 }, { "linked_yellow_label_png", 228, 239 },
        { "switchsquaresmallOff_png", 44, 44 }, { "switchsquaresmallOn_png", 44, 44 },
        { "arrow_up_png", 13, 12 }, { "arrow_down_png", 13, 12 },
    };

    for (const auto& p : pictures)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (p.name, size);
        ASSERT_NE (data, nullptr) << p.name;
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getWidth(), p.width) << p.name;
        EXPECT_EQ (image.getHeight(), p.height) << p.name;
    }

    // The overlay lets the knobs' ground show through: its middle is clear.
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("linked_yellow_label_png", size);
    const auto overlay = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    // A point near the middle of the 228 by 239 overlay must be mostly transparent.
    EXPECT_LT (overlay.getPixelAt (102, 120).getAlpha(), 64);
}

TEST (ExtendedPagePictures, TheLinkedFrameHoldsWholeTheKnobsItMarksAndNoOthers)
{
    const auto& o = ExtendedPageLayout::linkedOverlay;
    const juce::Rectangle<int> frame (o.x, o.y, o.width, o.height);
    auto bounds = [] (const char* name)
    {
        const auto& c = ExtendedPageLayout::control (name);
        return juce::Rectangle<int> (c.x, c.y, c.width, c.height);
    };

    // A knob's rectangle holds its scale marks and its caption.
    for (const char* inside : { "FilterEGDecay", "FilterEGSustain", "FilterEGRelease", "VolumeEGDecay", "VolumeEGSustain", "VolumeEGRelease" })
        EXPECT_TRUE (frame.contains (bounds (inside))) << inside;
    // The attack knobs must not even touch the frame, while the six knobs above must lie wholly
    // inside it.
    for (const char* outside : { "FilterEGAttack", "VolumeEGAttack" })
        EXPECT_FALSE (frame.intersects (bounds (outside))) << outside;
}

TEST_F (ExtendedPage, TheDividerBoxShowsTheChosenEntryReadably)
{
    editor->switchEditorPanel (2);
    // The plain value 10 is converted to the normalised range before being set. After one poll,
    // the box must show the entry "1/4".
    setModelValue ("LFOClockDivider", model->parameters.convertTo01 (parameter ("LFOClockDivider"), 10.0f));
    oneTick();
    auto& box = *extended().LFOClockDivider;
    EXPECT_EQ (box.getText(), "1/4");

    // The big digital face in this low box: some of the text must still show.
    const auto shot = box.createComponentSnapshot (box.getLocalBounds());
    int lit = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            lit += shot.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
    // More than 20 pixels brighter than 0.4 count as readable text in the box's snapshot.
    EXPECT_GT (lit, 20);
}
