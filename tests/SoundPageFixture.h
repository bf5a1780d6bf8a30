#pragma once

#include "tests/EditorFixture.h"
#include "editor/MidiLed.h"

#include <optional>
#include <set>

namespace editor_test
{
    /** An editor wired to the simulated instrument, looking at one sound page. */
    struct SoundPageFixture : EditorWithInstrument
    {
        virtual juce::Component& page() const = 0;

        template <typename Type>
        Type& child (const char* name) const
        {
            auto* c = findChild<Type> (page(), name);
            EXPECT_NE (c, nullptr) << name;
            return *c;
        }

        std::vector<juce::MidiMessage> controlChangesReceived() const
        {
            EXPECT_TRUE (instrument.waitUntilIdle());
            std::vector<juce::MidiMessage> result;
            for (const auto& m : instrument.getReceivedMessages())
                if (m.isController())
                    result.push_back (m);
            return result;
        }

        void quietCable()
        {
            ASSERT_TRUE (instrument.waitUntilIdle());
            instrument.clearReceivedMessages();
        }

        /** Changes every named child as a user would and checks that the model
            takes the value and the instrument receives it; returns the names. */
        std::set<juce::String> editEveryNamedControl()
        {
            std::set<juce::String> edited;

            for (auto* c : page().getChildren())
            {
                const auto name = c->getName();
                if (name.isEmpty())
                    continue;

                const int index = model->parameters.getParameterIDFromName (name);
                EXPECT_GE (index, 0) << name << " is named like no parameter";
                if (index < 0)
                    continue;
                edited.insert (name);
                quietCable();

                float realValue = 0.0f;
                if (auto* s = dynamic_cast<juce::Slider*> (c))
                {
                    // Stepped knobs get a middle position, continuous ones three quarters.
                    const auto target = s->getInterval() > 0.0 ? std::round (s->getMaximum() / 2.0) : 0.75;
                    s->setValue (s->getValue() == target ? s->getMinimum() : target, juce::sendNotificationSync);
                    realValue = (float) s->getValue();
                }
                else if (auto* b = dynamic_cast<juce::Button*> (c))
                {
                    b->setToggleState (! b->getToggleState(), juce::sendNotification);
                    realValue = b->getToggleState() ? 1.0f : 0.0f;
                }
                else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
                {
                    box->setSelectedId (box->getSelectedId() == 11 ? 4 : 11, juce::sendNotificationSync);
                    realValue = (float) (box->getSelectedId() - 1);
                }
                else
                {
                    ADD_FAILURE() << name << " is no knob, switch or list";
                    continue;
                }

                EXPECT_FLOAT_EQ (modelValue (name.toRawUTF8()), model->parameters.convertTo01 (index, realValue)) << name;
                EXPECT_FALSE (controlChangesReceived().empty()) << name;
            }
            return edited;
        }

        /** Every parameter of the table but the given ones (and the reserved rows). */
        std::set<juce::String> parametersExcept (std::set<juce::String> left) const
        {
            std::set<juce::String> names;
            for (int i = 0; i < model->parameters.getNumParameters(); ++i)
            {
                const auto name = model->parameters.getParameterName (i);
                if (name != "RESERVED" && left.count (name) == 0)
                    names.insert (name);
            }
            return names;
        }

        /** The divider arrows from both ends and from no selection. The page
            must not be current, so the poll leaves the box as the case sets it. */
        void checkClockDividerArrows (int pageIndex, juce::ComboBox& box, juce::Button& up, juce::Button& down)
        {
            ASSERT_NE (editor->getCurrentPage(), pageIndex);
            struct Case { int startId; bool upArrow; int endId; std::optional<int> sent; };
            const Case cases[] = {
                { 1,  true,  1,  std::nullopt },
                { 1,  false, 2,  1 },
                { 21, false, 21, std::nullopt },
                { 21, true,  20, 19 },
                { 0,  true,  1,  0 },
                { 0,  false, 1,  0 },
                { 11, true,  10, 9 },
                { 11, false, 12, 11 },
            };

            const int index = parameter ("LFOClockDivider");
            for (const auto& c : cases)
            {
                const auto label = juce::String (c.upArrow ? "up" : "down") + " from id " + juce::String (c.startId);

                // A model value no case ends on, so a send shows.
                setModelValue ("LFOClockDivider", model->parameters.convertTo01 (index, 15.0f));
                box.setSelectedId (c.startId, juce::dontSendNotification);
                quietCable();

                (c.upArrow ? up : down).triggerClick();
                deliverPendingMessages();   // the click comes as a message

                EXPECT_EQ (box.getSelectedId(), c.endId) << label;
                if (c.sent.has_value())
                {
                    EXPECT_TRUE (waitFor ([&] { return modelValue ("LFOClockDivider") == model->parameters.convertTo01 (index, (float) *c.sent); }, 1000)) << label;
                    EXPECT_FALSE (controlChangesReceived().empty()) << label;
                }
                else
                {
                    EXPECT_FLOAT_EQ (modelValue ("LFOClockDivider"), model->parameters.convertTo01 (index, 15.0f)) << label;
                    EXPECT_TRUE (controlChangesReceived().empty()) << label;
                }
            }
        }

        /** Clicks an arrow down the whole divider list and back up with the
            page current, so the 50 ms poll runs between the clicks. With
            pollBetween, a poll also comes between each click and the moment
            the box tells the editor of it. Every click must move one entry
            and send that entry once. */
        void checkClockDividerWalk (int pageIndex, juce::ComboBox& box, juce::Button& up, juce::Button& down, bool pollBetween)
        {
            auto* listener = dynamic_cast<juce::Button::Listener*> (&page());
            ASSERT_NE (listener, nullptr);
            const int index = parameter ("LFOClockDivider");

            editor->switchEditorPanel (pageIndex);
            setModelValue ("LFOClockDivider", 0.0f);
            oneTick();
            ASSERT_EQ (box.getSelectedId(), 1);
            quietCable();

            // The controller value of each entry (0 to 20).
            auto controllerOf = [] (int entry) { return (int) ((float) entry * 6.095f) + 1; };
            std::vector<int> expected;

            auto click = [&] (juce::Button& arrow, int entry)
            {
                const auto label = juce::String (&arrow == &up ? "up" : "down") + " to entry " + juce::String (entry);
                if (pollBetween)
                {
                    listener->buttonClicked (&arrow);
                    editor->updateParametersFromFilter();
                }
                else
                {
                    arrow.triggerClick();
                }

                expected.push_back (controllerOf (entry));
                const bool taken = waitFor ([&] { return modelValue ("LFOClockDivider") == model->parameters.convertTo01 (index, (float) entry); }, 1000);
                EXPECT_TRUE (taken) << label;
                EXPECT_EQ (box.getSelectedId(), entry + 1) << label;
                return taken;
            };

            for (int entry = 1; entry <= 20; ++entry)
                if (! click (down, entry))
                    return;
            for (int entry = 19; entry >= 0; --entry)
                if (! click (up, entry))
                    return;

            oneTick();
            std::vector<int> sent;
            for (const auto& m : controlChangesReceived())
                if (m.getControllerNumber() == 86)
                    sent.push_back (m.getControllerValue());
            EXPECT_EQ (sent, expected);
        }

        /** The page's lamps light for traffic while it is current, others' do not. */
        void checkLedsFollowTraffic (int pageIndex, MidiLed& out, MidiLed& in)
        {
            editor->switchEditorPanel (pageIndex);
            setModelValue ("FilterCutoffFreq", 0.3f);
            EXPECT_TRUE (waitFor ([&] { return out.isLit(); }, 1000));
            ASSERT_TRUE (waitFor ([&] { return ! out.isLit() && ! in.isLit(); }, 2000));

            ASSERT_TRUE (instrument.turnKnob (word ("FilterCutoffFreq"), 100));
            EXPECT_TRUE (waitFor ([&] { return in.isLit(); }, 1000));
            EXPECT_FALSE (out.isLit());
            ASSERT_TRUE (waitFor ([&] { return ! in.isLit(); }, 2000));

            // Another page current: these lamps stay dark.
            editor->switchEditorPanel (pageIndex == 1 ? 2 : 1);
            setModelValue ("FilterCutoffFreq", 0.6f);
            runLoop (30);
            EXPECT_FALSE (out.isLit());
        }
    };
}
