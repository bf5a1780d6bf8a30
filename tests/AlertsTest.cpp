/*
 * Tests the alert service. Recorders nest, and the innermost one catches alerts shown from any
 * thread. Without a screen, a real box's text goes to the error output and its close callback
 * still runs. The on-screen tests skip unless SORVANTA_ON_SCREEN is set and a display exists. The
 * last test hands their pattern to runOnAScreenOfItsOwn, which runs them under an X server.
 */
#include <gtest/gtest.h>

#include "model/Alerts.h"
#include "tests/TestSupport.h"

#include <X11/Xlib.h>

#include <thread>

TEST (Alerts, RecordersNestAndSeeAlertsFromAnyThread)
{
    AlertRecorder outer;
    {
        AlertRecorder inner;
        // The alert comes from a second thread. It is joined before the checks, so the recorder
        // has it by then.
        std::thread other ([] { Alerts::show ("Error", "Could not open MIDI input 'X'"); });
        other.join();

        ASSERT_EQ (inner.getAlerts().size(), 1u);
        EXPECT_EQ (inner.getAlerts()[0].title, "Error");
        EXPECT_EQ (inner.getAlerts()[0].message, "Could not open MIDI input 'X'");
    }

    // With the inner recorder gone, alerts reach the outer one again. Its single entry shows that
    // the earlier alert went only to the inner one.
    Alerts::show ("Later", {});
    ASSERT_EQ (outer.getAlerts().size(), 1u);
    EXPECT_EQ (outer.getAlerts()[0].title, "Later");
}

//==============================================================================
namespace
{
    /** Shows real boxes for the life of the object: no recorder in between. */
    struct ScopedRealBoxes
    {
        // Handing in nullptr removes any recorder and keeps whatever handler was set. The
        // destructor puts that handler back, so later tests record again.
        ScopedRealBoxes() : previous (Alerts::setHandler (nullptr)) {}
        ~ScopedRealBoxes()  { Alerts::setHandler (previous); }
        Alerts::Handler* previous;
    };

    const char* const runningTitle = "Zelk Sorvanta : Plugin version is already running !";
    const char* const runningText = "This application will now quit.";

    // Without a window manager an X server refuses some of JUCE's requests;
    // only a JUCE application installs a handler for that, tests need their own.
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }
}

TEST (Alerts, WithoutAScreenTheTextGoesToTheErrorOutputAndTheBoxCountsAsClosed)
{
    // This case needs a process without a display, so it gives way when one exists.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "this process has a display";

    ScopedRealBoxes real;
    bool closed = false;
    testing::internal::CaptureStderr();
    // Nobody can click a box here, so the callback setting closed proves that the headless path
    // answers it by itself.
    Alerts::show (runningTitle, runningText, [&] { closed = true; });
    const bool answered = waitFor ([&] { return closed; }, 2000);
    const auto printed = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (answered);
    EXPECT_NE (printed.find (runningTitle), std::string::npos) << printed;
    EXPECT_NE (printed.find (runningText), std::string::npos) << printed;
}

TEST (AlertsOnScreen, TheWarningSignStaysInsideTheBoxAndClearOfItsText)
{
    if (std::getenv ("SORVANTA_ON_SCREEN") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "run under an X server by Alerts.TheBoxIsDrawnWholeOnARealScreen";

    // Installed before any box is created, so a refused request is ignored instead of ending the
    // test process.
    XSetErrorHandler (ignoreXError);
    auto box = Alerts::createWarningBox (runningTitle, runningText);
    const auto picture = box->createComponentSnapshot (box->getLocalBounds());

    const auto text = box->findColour (juce::AlertWindow::textColourId);
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Colours count as near when the summed channel differences stay below 40, ignoring alpha.
        // For example, (200,10,10) against (190,20,15) gives 10+10+5 = 25, which is near.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    juce::Rectangle<int> sign, textBesideSign;
    const auto signColour = juce::Colour (Alerts::iconColour);
    // The bounding box of every pixel near the icon colour is taken as the warning sign.
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (near (picture.getPixelAt (x, y), signColour))
                sign = sign.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : sign.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (sign.isEmpty()) << "no warning sign drawn";
    // Only the rows the sign spans are searched, outside the sign, for text-coloured pixels: the
    // title drawn beside it.
    for (int y = sign.getY(); y < sign.getBottom(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (! sign.contains (x, y) && near (picture.getPixelAt (x, y), text))
                textBesideSign = textBesideSign.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : textBesideSign.getUnion ({ x, y, 1, 1 });

    // The sign must keep at least 4 pixels from every edge of the box.
    EXPECT_TRUE (box->getLocalBounds().reduced (4).contains (sign)) << sign.toString() << " in " << box->getLocalBounds().toString();
    ASSERT_FALSE (textBesideSign.isEmpty()) << "no title beside the sign";
    // The text starting right of the sign's right edge means the two do not overlap.
    EXPECT_GT (textBesideSign.getX(), sign.getRight()) << "text " << textBesideSign.toString() << ", sign " << sign.toString();
}

TEST (AlertsOnScreen, TextWithALongFileNameStaysInsideTheBox)
{
    if (std::getenv ("SORVANTA_ON_SCREEN") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "run under an X server by Alerts.TheBoxIsDrawnWholeOnARealScreen";

    XSetErrorHandler (ignoreXError);

    // A name as long as a file name can be, in a sentence the librarian tells.
    const auto name = juce::String::repeatedString ("W", 251) + ".syx";
    // The name is 251 W's plus ".syx", 255 characters, quoted inside a sentence that has no other
    // break point.
    auto box = Alerts::createWarningBox ("Preset library", name.quoted() + " could not be moved to the trash. File name too long");
    const auto picture = box->createComponentSnapshot (box->getLocalBounds());

    const auto text = box->findColour (juce::AlertWindow::textColourId);
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    // Between the outline and the button: the text as drawn.
    juce::Component* button = nullptr;
    // The last Button child found is taken as the box's button, and the text is looked for above
    // it.
    for (auto* child : box->getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            button = child;
    ASSERT_NE (button, nullptr);
    juce::Rectangle<int> drawn;
    // The scan starts 4 pixels inside the outline on the top, left and right, and stops at the
    // button's top.
    for (int y = 4; y < button->getY(); ++y)
        for (int x = 4; x < picture.getWidth() - 4; ++x)
            if (near (picture.getPixelAt (x, y), text))
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (drawn.isEmpty()) << "no text drawn";
    // The text's rightmost ink must end at least 10 pixels short of the right edge, and the box
    // must not grow wider than the screen's user area to make room.
    EXPECT_LE (drawn.getRight(), box->getWidth() - 10) << "text " << drawn.toString() << " in a box " << box->getWidth() << " wide";
    EXPECT_LE (box->getWidth(), juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getWidth());
}

TEST (Alerts, TheBoxIsDrawnWholeOnARealScreen)
{
    // Runs the on-screen cases in a process of their own under an X server.
    runOnAScreenOfItsOwn ("AlertsOnScreen.*");
}
