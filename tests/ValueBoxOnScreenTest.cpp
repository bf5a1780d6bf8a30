// The standalone's window opening under a pointer that rests inside it: the
// value box shows the knob the pointer is on, or nothing, before the pointer
// has moved. Runs under an X server of its own, with and without a window
// manager.

#include "tests/EditorFixture.h"
#include "tests/RealInput.h"

#include "editor/MainPageLayout.h"
#include "editor/PanelSorvanta.h"
#include "editor/EditorLayout.h"
#include "editor/SystemFontScan.h"
#include "standalone/MainComponent.h"
#include "standalone/MainWindow.h"

#include <X11/Xlib.h>
#undef KeyPress

using namespace editor_test;

namespace
{
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }

    /** Whether any component of the editor has heard the pointer enter. */
    struct EnterSeen : juce::MouseListener
    {
        void mouseEnter (const juce::MouseEvent&) override   { seen = true; }
        bool seen = false;
    };
}

TEST (ValueBoxOnScreen, AWindowOpeningUnderARestingPointerShowsTheValueOfTheKnobUnderItOrNone)
{
    if (! isOnAScreenOfItsOwn())
        GTEST_SKIP() << "run under an X server by ValueBoxScreen.*";

    XSetErrorHandler (ignoreXError);
    RealInput hand;
    ASSERT_TRUE (hand.isReady()) << "no X test extension";

    ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    MidiDevices::ScopedProviders installed { { std::make_shared<SimulatorPortProvider>() } };

    // Where the pointer rests, in the editor; the main page lies below the top bar.
    const auto& page = EditorLayout::child ("PanelSorvanta");
    const auto knobCentre = [&] (const char* name)
    {
        const auto& k = MainPageLayout::control (name);
        return juce::Point<int> (k.x + k.width / 2, page.y + k.y + k.height / 2);
    };
    struct Case { const char* where; juce::Point<int> rest; const char* knob; };
    const Case cases[] = {
        // Read at the screen's corner, this point lies on GLIDE RATE.
        { "between the oscillator and filter knobs", { 300, 200 }, nullptr },
        { "on VCO 2 FREQ", knobCentre ("VCO2Frequency"), "VCO2Frequency" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);

        // The window is centred on the screen at its size. The pointer is
        // there once the server says so.
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const auto pointer = area.getCentre() - juce::Point<int> (440, 310) + c.rest;
        hand.moveTo (pointer);
        ASSERT_TRUE (waitFor ([&] { return juce::Desktop::getMousePosition() == pointer; })) << "the pointer did not get there";

        MainWindow window (true);
        auto* content = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (content, nullptr);
        auto& model = content->getModel();
        auto* editor = dynamic_cast<PluginAudioProcessorEditor*> (content->getEditor());
        ASSERT_NE (editor, nullptr);
        EnterSeen enter;
        editor->addMouseListener (&enter, true);

        // Open, in its place, the pointer's arrival handled and the value
        // box's font at hand: from then on the poll shows what stays on the
        // screen until the pointer moves.
        ASSERT_TRUE (waitFor ([&] { return hand.isOnScreen (window) && enter.seen && SystemFontScan::isDone()
                                           && hand.screenBoundsOf (*editor) == editor->getScreenBounds(); }, 10000))
            << "the window never showed under the pointer";
        deliverPendingMessages();
        editor->updateParametersFromFilter();

        // The knob under the pointer, and no other, has the look of a knob
        // under the pointer; the value box shows that knob's value.
        auto& mainPage = *editor->getMainPage();
        juce::StringArray hovered;
        for (auto* child : mainPage.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isMouseOverOrDragging())
                hovered.add (slider->getName());
        EXPECT_EQ (hovered.joinIntoString (" "), juce::String (c.knob != nullptr ? c.knob : ""));

        auto& box = *editor->getPopValue();
        if (c.knob == nullptr)
        {
            EXPECT_FALSE (box.isVisible()) << "a value box " << box.getText() << " at " << box.getBounds().toString();
        }
        else
        {
            auto& knob = *findChild<juce::Slider> (mainPage, c.knob);
            ASSERT_TRUE (box.isVisible()) << "no value box";
            EXPECT_EQ (box.getBounds().getCentreX(), editor->getLocalArea (&knob, knob.getLocalBounds()).getCentreX())
                << "the value box stands at " << box.getBounds().toString();
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            EXPECT_EQ (box.getText(), model.getParameterText (model.parameters.getParameterIDFromName (c.knob)));
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        }

        editor->removeMouseListener (&enter);
    }
}

TEST (ValueBoxScreen, ShowsOnlyTheKnobUnderAPointerRestingInTheWindowAtStart)
{
    runOnAScreenOfItsOwn ("ValueBoxOnScreen.*", 120000);
}
