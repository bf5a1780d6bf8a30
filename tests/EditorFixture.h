#pragma once

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "model/MidiDevices.h"
#include "model/PluginAudioProcessor.h"
#include "simulator/SimulatorPortProvider.h"
#include "tests/TestSupport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace editor_test
{
    using ::waitFor;

    inline void runLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    template <typename Type = juce::Component>
    Type* findChild (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;
        return nullptr;
    }

    /** Holds modifier keys down, as the framework sees them, for its life. */
    struct ScopedModifiers
    {
        explicit ScopedModifiers (juce::ModifierKeys keys) : previous (juce::ModifierKeys::currentModifiers)
        {
            juce::ModifierKeys::currentModifiers = keys;
        }
        ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = previous; }
        juce::ModifierKeys previous;
    };

    /** Presses the left button on the slider's centre, moves the mouse up by
        `pixelsUp` in steps and lets go, with the given keys held. */
    inline void dragUp (juce::Slider& slider, int pixelsUp, juce::ModifierKeys keys = {})
    {
        const auto mods = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        ScopedModifiers held (mods);

        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        auto event = [&] (float up, bool dragged)
        {
            return juce::MouseEvent (source, start.translated (0.0f, -up), mods, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, start, now, 1, dragged);
        };

        slider.mouseDown (event (0.0f, false));
        for (int step = 1; step <= 5; ++step)
            slider.mouseDrag (event ((float) pixelsUp * (float) step / 5.0f, true));
        slider.mouseUp (event ((float) pixelsUp, true));
    }

    /** Gives the editors of this test process a pipe of their own, so test
        processes running side by side never find or remove each other's. */
    struct ScopedPrivateInstancePipe
    {
        ScopedPrivateInstancePipe() : previous (PluginAudioProcessorEditor::getInstancePipeName())
        {
            PluginAudioProcessorEditor::setInstancePipeName (previous + " test " + juce::String (juce::Random::getSystemRandom().nextInt64()));
        }
        ~ScopedPrivateInstancePipe() { PluginAudioProcessorEditor::setInstancePipeName (previous); }
        juce::String previous;
    };

    /** What the host would see of the model's parameters, in order. */
    class HostLog : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override     { add ("value " + std::to_string (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin " + std::to_string (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override   { add ("end " + std::to_string (index)); }

        /** The events with runs of the same event merged into one. */
        std::vector<std::string> collapsed() const
        {
            const std::lock_guard<std::mutex> l (lock);
            std::vector<std::string> result;
            for (const auto& e : events)
                if (result.empty() || result.back() != e)
                    result.push_back (e);
            return result;
        }

        void clear()
        {
            const std::lock_guard<std::mutex> l (lock);
            events.clear();
        }

    private:
        void add (std::string e)
        {
            const std::lock_guard<std::mutex> l (lock);
            events.push_back (std::move (e));
        }

        mutable std::mutex lock;
        std::vector<std::string> events;
    };

    /** A plug-in model with its editor, wired to a fresh simulated instrument
        through the device layer, the instrument's sound already received. */
    struct EditorWithInstrument : ::testing::Test
    {
        ScopedPrivateInstancePipe pipe;
        ScopedTestHome home;
        std::shared_ptr<SimulatorPortProvider> simulator = std::make_shared<SimulatorPortProvider>();
        MidiDevices::ScopedProviders installed { { simulator } };
        SimulatedSorvanta& instrument = simulator->getInstrument();
        std::unique_ptr<PluginAudioProcessor> model;
        std::unique_ptr<PluginAudioProcessorEditor> editor;

        void SetUp() override
        {
            model = std::make_unique<PluginAudioProcessor>();
            ASSERT_TRUE (model->openMidiIn (SimulatorPortProvider::portName, false));
            ASSERT_TRUE (model->openMidiOut (SimulatorPortProvider::portName, false));
            editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
            ASSERT_NE (editor, nullptr);
            showFirstFrame();

            // The editor asked for the sound; once it is in and the page is up,
            // start from a quiet cable.
            const auto expectedName = instrument.getEditBuffer()[1];
            ASSERT_TRUE (waitFor ([&] { return model->getCurrentPresetCopy().getWord (1) == expectedName; }));
            runLoop (120);
            ASSERT_TRUE (instrument.waitUntilIdle());
            instrument.clearReceivedMessages();
        }

        void TearDown() override
        {
            if (editor != nullptr)
                model->editorBeingDeleted (editor.get());
            editor.reset();
            model.reset();
        }

        /** Draws the editor once, as its window's first paint does, and waits
            until it has started what waits for that (the library's listing,
            the system fonts' scan). */
        void showFirstFrame() const
        {
            editor->createComponentSnapshot ({ 1, 1 });
            ASSERT_TRUE (waitFor ([this] { return editor->hasShownFirstFrame(); }));
        }

        int parameter (const char* name) const   { return model->parameters.getParameterIDFromName (name); }
        int word (const char* name) const        { return model->parameters.getRow (parameter (name))->structureId; }

        float modelValue (const char* name) const
        {
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            return model->getParameter (parameter (name));
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        }

        void setModelValue (const char* name, float value)
        {
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            model->setParameter (parameter (name), value);
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        }

        /** What the message loop holds now is delivered, then the poll runs
            once, then what it posted is delivered: driven here rather than
            waited for, as a loaded machine can hold a 50 ms timer back past
            any fixed wait. */
        void oneTick() const
        {
            deliverPendingMessages();
            editor->timerCallback (1);
            deliverPendingMessages();
        }

        /** Runs the message loop until a message posted now has come through,
            so everything posted before it has too. */
        static void deliverPendingMessages()
        {
            auto delivered = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([delivered] { *delivered = true; });
            EXPECT_TRUE (waitFor ([&] { return delivered->load(); }));
        }
    };
}
