#pragma once

#include "model/DataLocations.h"
#include "tests/ScriptedLibraryDialogs.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

/** A test of one of the library's components on its own (no page): a fresh
    home with the library folder in it, the library's questions answered as
    the test scripts them, and its alerts recorded. */
struct LibraryInTestHome : ::testing::Test
{
    ScopedTestHome home;   // first: the folders below lie in it
    AlertRecorder alerts;
    ScriptedLibraryDialogs dialogs;
    juce::File library = DataLocations::getLibraryFolder();
};
