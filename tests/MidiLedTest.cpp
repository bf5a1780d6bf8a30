#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/MidiLed.h"
#include "tests/TestSupport.h"

#include <atomic>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** Runs the message loop until the condition holds or the time is up. */
    template <typename Condition>
    bool dispatchUntil (Condition condition, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (Clock::now() >= end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return true;
    }

    juce::Image snapshot (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    double millisecondsSince (Clock::time_point then)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - then).count();
    }

    /** When the lamp's blinks were delivered on the message thread: a listener
        of the lamp's own change messages, called in the same delivery as the
        lamp (just before it, as later listeners are called first), so the
        times are the lamp's own, however late the test looks. */
    struct Deliveries : juce::ChangeListener
    {
        explicit Deliveries (MidiLed& l) : led (l)   { led.addChangeListener (this); }
        ~Deliveries() override                       { led.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            last = Clock::now();
            ++count;
        }

        /** Milliseconds since the last delivery. */
        double sinceLast() const   { return millisecondsSince (last); }

        MidiLed& led;
        Clock::time_point last;
        int count = 0;
    };
}

TEST (MidiLed, BlinkFromAnotherThreadLightsTheLampOnTheMessageThreadAndShowsTheLitPicture)
{
    MidiLed led;
    EXPECT_EQ (led.getWidth(), 20);
    led.setSize (26, 26);
    EXPECT_FALSE (led.isLit());

    const auto offPicture = juce::ImageCache::getFromMemory (BinaryData::qzh_ledoff_png, BinaryData::qzh_ledoff_pngSize);
    const auto onPicture = juce::ImageCache::getFromMemory (BinaryData::qzh_ledon_png, BinaryData::qzh_ledon_pngSize);
    EXPECT_TRUE (samePixels (snapshot (led), offPicture));

    Deliveries delivered (led);
    std::thread midiThread ([&led] { led.triggerLed(); });
    midiThread.join();
    EXPECT_FALSE (led.isLit()) << "the lamp may change only on the message thread";

    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));
    const auto litSeen = Clock::now();
    EXPECT_TRUE (samePixels (snapshot (led), onPicture));

    // Lit for its 50 ms from the delivery; the test may see the end late,
    // so the upper limit counts from when it saw the lamp lit.
    ASSERT_TRUE (dispatchUntil ([&] { return ! led.isLit(); }, 1000));
    EXPECT_EQ (delivered.count, 1);
    EXPECT_GE (delivered.sinceLast(), 45.0);
    EXPECT_LT (millisecondsSince (litSeen), 400.0);
    EXPECT_TRUE (samePixels (snapshot (led), offPicture));
}

TEST (MidiLed, BurstKeepsTheLampLitUntilAboutFiftyMillisecondsAfterTheLastBlink)
{
    MidiLed led;
    Deliveries delivered (led);
    std::atomic<bool> sending { true };
    std::thread midiThread ([&]
    {
        while (sending)
        {
            led.triggerLed();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));

    // While blinks keep coming the lamp never goes dark. A loaded machine
    // may hold the blinks back past the lamp's 50 ms, so a dark lamp is
    // measured against the last blink delivered: a fault only well inside
    // the 50 ms.
    const int before = delivered.count;
    double darkAfterMs = 1000.0;
    dispatchUntil ([&]
    {
        if (! led.isLit())
            darkAfterMs = juce::jmin (darkAfterMs, delivered.sinceLast());
        return false;
    }, 300);
    sending = false;
    midiThread.join();
    EXPECT_GT (delivered.count - before, 1) << "no burst reached the lamp";
    EXPECT_GE (darkAfterMs, 45.0) << "the lamp went dark while blinks kept coming";

    // One last blink: the lamp is lit, then goes dark about 50 ms after it.
    led.triggerLed();
    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));
    const auto litSeen = Clock::now();
    ASSERT_TRUE (dispatchUntil ([&] { return ! led.isLit(); }, 1000));
    EXPECT_GE (delivered.sinceLast(), 45.0);
    EXPECT_LT (millisecondsSince (litSeen), 400.0);
}

TEST (MidiLed, LampIgnoresTheMouse)
{
    MidiLed led;
    ASSERT_EQ (led.getNumChildComponents(), 1);
    auto* lamp = dynamic_cast<juce::ImageButton*> (led.getChildComponent (0));
    ASSERT_NE (lamp, nullptr);
    EXPECT_EQ (lamp->getName(), "led");

    bool clicksSelf = true, clicksChildren = true;
    lamp->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);

    lamp->triggerClick();
    ASSERT_TRUE (deliverPendingMessages());   // the click comes as a message
    EXPECT_FALSE (led.isLit());
}
