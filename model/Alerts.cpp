#include "model/Alerts.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <iostream>

namespace
{
    std::atomic<Alerts::Handler*> installedHandler { nullptr };

    /** JUCE's look draws the warning sign half outside the box and over the
        text; this one keeps it in the space the box leaves for it. */
    struct AlertLook : juce::LookAndFeel_V4
    {
        void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                           const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) override
        {
            const auto bounds = alert.getLocalBounds().toFloat();
            g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
            g.fillRoundedRectangle (bounds, 4.0f);
            g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
            g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 2.0f);

            const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
            if (hasIcon)
                drawWarningSign (g, Alerts::getIconArea().toFloat());

            const auto left = hasIcon ? Alerts::getIconArea().getRight() + 12 : 0;
            textLayout.draw (g, juce::Rectangle<int> (left, 30, alert.getWidth() - left - 10,
                                                      textArea.getHeight()).toFloat());
        }

        static void drawWarningSign (juce::Graphics& g, juce::Rectangle<float> area)
        {
            juce::Path sign;
            sign.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            sign = sign.createPathWithRoundedCorners (4.0f);
            g.setColour (juce::Colour (Alerts::iconColour));
            g.fillPath (sign);

            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (area.getHeight() * 0.6f, juce::Font::bold));
            g.drawText ("!", area.withTrimmedTop (area.getHeight() * 0.25f), juce::Justification::centred, false);
        }
    };

    /** The text with a line break in every run without blanks that is wider
        than `width` (a long file name): the box breaks lines at blanks only,
        so such a run would go on past its edge. */
    juce::String withLongRunsBroken (const juce::String& text, const juce::Font& font, float width)
    {
        juce::String broken, run;
        for (const auto c : text)
        {
            if (juce::CharacterFunctions::isWhitespace (c))
            {
                broken << run << juce::String::charToString (c);
                run.clear();
                continue;
            }

            const auto longer = run + juce::String::charToString (c);
            if (run.isNotEmpty() && font.getStringWidthFloat (longer) > width)
            {
                broken << run << "\n";
                run = juce::String::charToString (c);
            }
            else
            {
                run = longer;
            }
        }
        return broken + run;
    }

    /** An OK box with the look above, which it owns. */
    struct WarningBox : juce::AlertWindow
    {
        WarningBox (const juce::String& title, const juce::String& message)
            : juce::AlertWindow (title, message, juce::MessageBoxIconType::WarningIcon)
        {
            setLookAndFeel (&look);

            // Narrower than the text area of the narrowest box (350 pixels,
            // less the sign's column and the margin).
            setMessage (withLongRunsBroken (message, look.getAlertWindowMessageFont(), 240.0f));
            addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        }

        ~WarningBox() override  { setLookAndFeel (nullptr); }

        AlertLook look;   // outlives the window's use of it: reset above
    };

    /** Only a machine with a screen can show a box; anywhere else a box would
        have nowhere to go (JUCE would crash looking for its screen), so the
        text goes to the error output and the box counts as closed at once. */
    void showOnMessageThread (const juce::String& title, const juce::String& message, std::function<void()> afterClosing)
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << title << ": " << message << std::endl;
            if (afterClosing != nullptr)
                afterClosing();
            return;
        }

        auto closed = [afterClosing] (int)
        {
            if (afterClosing != nullptr)
                afterClosing();
        };

       #if JUCE_LINUX || JUCE_BSD
        // Linux has no native box: JUCE's stand-in is drawn by our look.
        auto* box = new WarningBox (title, message);
        box->enterModalState (true, juce::ModalCallbackFunction::create (closed), true);
       #else
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton ("OK");
        juce::NativeMessageBox::showAsync (options, closed);
       #endif
    }
}

Alerts::Handler* Alerts::setHandler (Handler* handler)
{
    return installedHandler.exchange (handler);
}

void Alerts::show (const juce::String& title, const juce::String& message)
{
    show (title, message, nullptr);
}

void Alerts::show (const juce::String& title, const juce::String& message, std::function<void()> afterClosing)
{
    if (auto* handler = installedHandler.load())
    {
        handler->showAlert (title, message);
        if (afterClosing != nullptr)
            juce::MessageManager::callAsync (std::move (afterClosing));
        return;
    }

    juce::MessageManager::callAsync ([title, message, afterClosing = std::move (afterClosing)]
    {
        showOnMessageThread (title, message, afterClosing);
    });
}

std::unique_ptr<juce::Component> Alerts::createWarningBox (const juce::String& title, const juce::String& message)
{
    return std::make_unique<WarningBox> (title, message);
}

juce::Rectangle<int> Alerts::getIconArea()
{
    return { 18, 22, 48, 42 };
}
