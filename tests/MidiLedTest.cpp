#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/MidiLed.h"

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

    std::thread midiThread ([&led] { led.triggerLed(); });
    midiThread.join();
    EXPECT_FALSE (led.isLit()) << "the lamp may change only on the message thread";

    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));
    EXPECT_TRUE (samePixels (snapshot (led), onPicture));

    const auto lit = Clock::now();
    ASSERT_TRUE (dispatchUntil ([&] { return ! led.isLit(); }, 1000));
    const auto litFor = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - lit).count();
    EXPECT_GE (litFor, 40);
    EXPECT_LT (litFor, 400);
    EXPECT_TRUE (samePixels (snapshot (led), offPicture));
}

TEST (MidiLed, BurstKeepsTheLampLitUntilAboutFiftyMillisecondsAfterTheLastBlink)
{
    MidiLed led;
    std::atomic<bool> sending { true };
    std::atomic<double> longestGapMs { 0.0 };
    std::thread midiThread ([&]
    {
        auto last = juce::Time::getMillisecondCounterHiRes();
        while (sending)
        {
            led.triggerLed();
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestGapMs = juce::jmax (longestGapMs.load(), now - last);
            last = now;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));

    // While messages keep coming the lamp never goes dark. A loaded machine
    // may stall the sending thread past the lamp's 50 ms; only a lamp that
    // went dark while blinks kept coming is a fault.
    bool wentDark = false;
    dispatchUntil ([&] { wentDark = wentDark || ! led.isLit(); return false; }, 300);
    sending = false;
    midiThread.join();
    if (longestGapMs.load() < 30.0)
        EXPECT_FALSE (wentDark);

    // One last blink: the lamp is lit, then goes dark soon after.
    led.triggerLed();
    ASSERT_TRUE (dispatchUntil ([&] { return led.isLit(); }, 1000));
    const auto lastDelivered = Clock::now();
    ASSERT_TRUE (dispatchUntil ([&] { return ! led.isLit(); }, 1000));
    const auto tail = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - lastDelivered).count();
    EXPECT_LT (tail, 400);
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (led.isLit());
}
