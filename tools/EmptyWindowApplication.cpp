// The yardstick for the standalone's start and idle figures: a JUCE
// application with one window of the standalone's kind and size (a
// DocumentWindow with the native title bar, 880 x 620 content) and nothing
// in it. Built only to be measured (scripts/measure-performance.sh).

#include <juce_gui_basics/juce_gui_basics.h>

class EmptyWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override     { return "SorvantaEmptyWindow"; }
    const juce::String getApplicationVersion() override  { return "1.0"; }
    bool moreThanOneInstanceAllowed() override           { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window>();
    }

    void shutdown() override
    {
        window = nullptr;
    }

    void systemRequestedQuit() override   { quit(); }

private:
    struct Window : juce::DocumentWindow
    {
        Window()
            : juce::DocumentWindow ("Empty", juce::Colours::lightgrey,
                                    juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
        {
            auto* content = new juce::Component();
            content->setSize (880, 620);
            setContentOwned (content, true);
            setUsingNativeTitleBar (true);
            setResizable (false, false);
            centreWithSize (880, 620);
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
        }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (EmptyWindowApplication)
