#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/ArtworkStore.h"
#include "editor/KnobABig_LookAndFeel.h"
#include "editor/PluginAudioProcessorEditor.h"
#include "model/PluginAudioProcessor.h"
#include "tests/EditorFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    struct Picture
    {
        const char* name;
        const char* data;
        int size;
    };

    std::vector<Picture> embeddedPictures()
    {
        std::vector<Picture> pictures;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto* name = BinaryData::namedResourceList[i];
            if (juce::String (BinaryData::getNamedResourceOriginalFilename (name)).endsWithIgnoreCase (".png"))
            {
                int size = 0;
                const auto* data = BinaryData::getNamedResource (name, size);
                pictures.push_back ({ name, data, size });
            }
        }
        return pictures;
    }

    ::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid())
            return ::testing::AssertionFailure() << "a picture is missing";
        if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
            return ::testing::AssertionFailure() << "format or size differ";

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return ::testing::AssertionFailure() << "row " << y << " differs";

        return ::testing::AssertionSuccess();
    }
}

TEST (ArtworkStore, GivesEveryEmbeddedPictureAsThePngDecoderDoes)
{
    const auto pictures = embeddedPictures();
    ASSERT_FALSE (pictures.empty());

    for (const auto& p : pictures)
    {
        juce::MemoryInputStream stream (p.data, (size_t) p.size, false);
        EXPECT_TRUE (samePixels (ArtworkStore::get (p.data, p.size), juce::PNGImageFormat().decodeImage (stream))) << p.name;
    }
}

TEST (ArtworkStore, DecodesEachPictureOnceAndKeepsIt)
{
    const auto pictures = embeddedPictures();
    const auto& knob = pictures.front();

    const auto* firstPixels = ArtworkStore::get (knob.data, knob.size).getPixelData();
    const auto decodes = ArtworkStore::decodesSoFar();

    // Nobody else holds it now: the store still does.
    EXPECT_EQ (ArtworkStore::get (knob.data, knob.size).getPixelData(), firstPixels);
    EXPECT_EQ (ArtworkStore::decodesSoFar(), decodes);

    // Whatever the other tests of this process asked for, nothing was decoded twice.
    for (const auto& p : pictures)
        ArtworkStore::get (p.data, p.size);
    EXPECT_EQ (ArtworkStore::decodesSoFar(), (int) pictures.size());
}

// Threads ask for every picture while the workers decode them: each caller
// gets the one decoded picture, whoever decoded it.
TEST (ArtworkStore, CallersOnSeveralThreadsShareOnePictureWithTheWorkers)
{
    const auto pictures = embeddedPictures();
    constexpr int callers = 4;
    std::vector<std::vector<juce::Image>> seen (callers);
    std::vector<std::thread> threads;

    // Forwards from different places, or backwards, so callers meet pictures
    // that others (or the workers) have begun.
    auto pictureFor = [&] (int caller, size_t i) -> const Picture&
    {
        const auto n = pictures.size();
        const auto start = (size_t) caller * n / (size_t) callers;
        return pictures[(caller % 2 == 0 ? start + i : start + n - 1 - i) % n];
    };

    ArtworkStore::prefetchAll();
    for (int t = 0; t < callers; ++t)
    {
        threads.emplace_back ([&, t]
        {
            for (size_t i = 0; i < pictures.size(); ++i)
            {
                const auto& p = pictureFor (t, i);
                seen[(size_t) t].push_back (ArtworkStore::get (p.data, p.size));
            }
            ArtworkStore::prefetchAll();
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < callers; ++t)
    {
        ASSERT_EQ (seen[(size_t) t].size(), pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i)
        {
            const auto& p = pictureFor (t, i);
            const auto& image = seen[(size_t) t][i];
            EXPECT_TRUE (image.isValid()) << p.name;
            EXPECT_EQ (image.getPixelData(), ArtworkStore::get (p.data, p.size).getPixelData()) << p.name;
        }
    }
    EXPECT_EQ (ArtworkStore::decodesSoFar(), (int) pictures.size());
}

// A page builds its knobs' looks long before the first frame; the strips
// (the largest pictures) must wait for a knob to be drawn.
TEST (ArtworkStore, AKnobLookTakesItsStripOnlyWhenFirstDrawn)
{
    const auto before = ArtworkStore::decodesSoFar();
    KnobABig_LookAndFeel look;
    EXPECT_EQ (ArtworkStore::decodesSoFar(), before);

    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    knob.setBounds (0, 0, 122, 132);
    const auto frame = knob.createComponentSnapshot (knob.getLocalBounds());
    knob.setLookAndFeel (nullptr);
    const auto drawn = ArtworkStore::decodesSoFar();
    EXPECT_LE (drawn, before + 1);

    // The frame shown is the strip's, which the drawing left decoded.
    const auto strip = ArtworkStore::get (BinaryData::KnobAbig_png, BinaryData::KnobAbig_pngSize);
    EXPECT_EQ (ArtworkStore::decodesSoFar(), drawn);
    EXPECT_EQ (frame.getPixelAt (61, 66), strip.getPixelAt (61, 64 * 132 + 66));
}

// Run only by the test below, in a process that has decoded nothing yet.
TEST (ArtworkStore, DISABLED_FirstFrameInAFreshProcess)
{
    ASSERT_EQ (ArtworkStore::decodesSoFar(), 0) << "the process decoded pictures before the editor was built";

    editor_test::ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    PluginAudioProcessor model;
    {
        // Built directly: createEditor would decode everything ahead.
        PluginAudioProcessorEditor editor (model);

        // The page button's click that brings the main page up arrives as a
        // message, before a window's first paint.
        ASSERT_TRUE (deliverPendingMessages());
        const auto frame = editor.createComponentSnapshot (editor.getLocalBounds());
        ASSERT_EQ (editor.getCurrentPage(), 0);
        model.editorBeingDeleted (&editor);
    }

    // The main page's strip was drawn; the extended page's was not.
    const auto drawn = ArtworkStore::decodesSoFar();
    ArtworkStore::get (BinaryData::KnobAbig_png, BinaryData::KnobAbig_pngSize);
    EXPECT_EQ (ArtworkStore::decodesSoFar(), drawn);
    ArtworkStore::get (BinaryData::KnobAsmall_png, BinaryData::KnobAsmall_pngSize);
    EXPECT_EQ (ArtworkStore::decodesSoFar(), drawn + 1);
}

// The sound pages lie stacked, the shown one on top: the first frame paints
// that one only, so the strips of the pages beneath are not decoded for it.
// Pictures are decoded once per process, so this runs in a fresh one.
TEST (ArtworkStore, TheFirstFrameTakesNoStripOfACoveredPage)
{
    runInAFreshProcess ("ArtworkStore.DISABLED_FirstFrameInAFreshProcess");
}

// Run only by the test below, in a process that has decoded nothing yet: the
// worker then decodes every picture, in the order it was given.
TEST (ArtworkStore, DISABLED_PrefetchOrderInAFreshProcess)
{
    ASSERT_EQ (ArtworkStore::decodesSoFar(), 0) << "the process decoded pictures before the prefetch";

    auto pictures = embeddedPictures();
    ASSERT_GE (pictures.size(), 4u);
    std::stable_sort (pictures.begin(), pictures.end(), [] (const Picture& a, const Picture& b) { return a.size < b.size; });

    // Named first: the smallest, then one of middle size, so that neither the
    // largest-first order nor the listing's puts them in front by chance.
    const auto& smallest = pictures.front();
    const auto& middle = pictures[pictures.size() / 2];
    ArtworkStore::prefetchAll ({ smallest.data, middle.data });

    ASSERT_TRUE (waitFor ([&] { return ArtworkStore::decodesSoFar() >= (int) pictures.size(); }, 60000))
        << ArtworkStore::decodesSoFar() << " of " << pictures.size() << " pictures decoded";
    const auto order = ArtworkStore::decodeOrder();
    ASSERT_EQ (order.size(), pictures.size());

    const auto nameOf = [&] (const void* data)
    {
        for (const auto& p : pictures)
            if (p.data == data)
                return juce::String (p.name) + " (" + juce::String (p.size) + " bytes)";
        return juce::String ("an unknown picture");
    };
    const auto sizeOf = [&] (const void* data)
    {
        for (const auto& p : pictures)
            if (p.data == data)
                return p.size;
        return -1;
    };

    EXPECT_EQ (order[0], (const void*) smallest.data) << "first decoded: " << nameOf (order[0]);
    EXPECT_EQ (order[1], (const void*) middle.data) << "second decoded: " << nameOf (order[1]);

    // Then the rest, each once, the largest first.
    std::vector<int> restSizes;
    juce::StringArray rest;
    for (size_t i = 2; i < order.size(); ++i)
    {
        restSizes.push_back (sizeOf (order[i]));
        rest.add (nameOf (order[i]));
    }
    EXPECT_TRUE (std::is_sorted (restSizes.begin(), restSizes.end(), std::greater<int>())) << rest.joinIntoString (", ");
    for (const auto& p : pictures)
        EXPECT_EQ (std::count (order.begin(), order.end(), (const void*) p.data), 1) << p.name;
}

// The first frame's pictures are named to the worker; they must not wait
// behind the large ones of pages shown later.
TEST (ArtworkStore, ThePicturesNamedFirstAreDecodedFirstThenTheLargest)
{
    runInAFreshProcess ("ArtworkStore.DISABLED_PrefetchOrderInAFreshProcess");
}
