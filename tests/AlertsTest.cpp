#include <gtest/gtest.h>

#include "model/Alerts.h"
#include "tests/TestSupport.h"

#include <thread>

TEST (Alerts, RecordersNestAndSeeAlertsFromAnyThread)
{
    AlertRecorder outer;
    {
        AlertRecorder inner;
        std::thread other ([] { Alerts::show ("Error", "Could not open MIDI input 'X'"); });
        other.join();

        ASSERT_EQ (inner.getAlerts().size(), 1u);
        EXPECT_EQ (inner.getAlerts()[0].title, "Error");
        EXPECT_EQ (inner.getAlerts()[0].message, "Could not open MIDI input 'X'");
    }

    Alerts::show ("Later", {});
    ASSERT_EQ (outer.getAlerts().size(), 1u);
    EXPECT_EQ (outer.getAlerts()[0].title, "Later");
}
