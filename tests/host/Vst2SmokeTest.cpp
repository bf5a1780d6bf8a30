// A tiny host written directly against fst's headers: JUCE's own VST 2.4
// hosting is unreliable when built against them, and this is all a host sees.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "tests/host/HostTestSupport.h"

#if defined (SORVANTA_FX_VST2)

#include <pluginterfaces/fst/aeffectx.h>
#include <dlfcn.h>

namespace
{
    // Answers only a request for the host's VST version, with 2400; every other request gets 0.
    t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    // uniqueId is the four-character ID the plug-in must report, and synth selects the expected
    // category.
    struct Build { const char* library; t_fstInt32 uniqueId; bool synth; };

    void PrintTo (const Build& build, std::ostream* os)   { *os << (build.synth ? "instrument" : "effect"); }

    // Packs four characters big-endian, with the first character highest: "VstP" gives 0x56737450.
    t_fstInt32 fourCC (const char* c)
    {
        return (t_fstInt32) (((juce::uint32) (juce::uint8) c[0] << 24) | ((juce::uint32) (juce::uint8) c[1] << 16)
                             | ((juce::uint32) (juce::uint8) c[2] << 8) | (juce::uint32) (juce::uint8) c[3]);
    }

    struct Vst2Smoke : ::testing::TestWithParam<Build>
    {
        std::unique_ptr<PreparedHome> home;
        void* library = nullptr;
        AEffect* effect = nullptr;

        // Settings come first, then the library, so the plug-in finds the prepared HOME. A failed
        // ASSERT here leaves effect null, which TearDown checks.
        void SetUp() override
        {
            juce::StringPairArray settings;
            settings.set ("DefaultMidiOutput", "Sorvanta Simulator");
            home = std::make_unique<PreparedHome> (settings);

            // RTLD_NOW resolves every symbol at once, so a missing symbol fails here with
            // dlerror's message.
            library = dlopen (GetParam().library, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE (library, nullptr) << dlerror();
            using Entry = AEffect* (*) (audioMasterCallback);
            auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
            ASSERT_NE (entry, nullptr);
            effect = entry (reinterpret_cast<audioMasterCallback> (hostCallback));
            ASSERT_NE (effect, nullptr);
            dispatch (effOpen);
        }

        void TearDown() override
        {
            if (effect != nullptr)
                dispatch (effClose);
            // The library stays loaded: JUCE plug-ins do not expect to be unloaded mid-process.
            home.reset();
        }

        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        // The buffer starts zeroed, so an opcode that writes nothing gives an empty string.
        juce::String text (int opcode, int index = 0)
        {
            char buffer[256] {};
            dispatch (opcode, index, 0, buffer);
            return juce::String::fromUTF8 (buffer);
        }

        juce::MemoryBlock chunk()
        {
            void* data = nullptr;
            // effGetChunk returns the size and points data at the plug-in's own memory, which is
            // copied at once. A size of 0 or a null pointer gives an empty block.
            const auto size = dispatch (effGetChunk, 0, 0, &data);
            return size > 0 && data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
        }
    };
}

TEST_P (Vst2Smoke, IdentityParametersAndCapabilities)
{
    EXPECT_EQ (effect->magic, fourCC ("VstP"));
    EXPECT_EQ (effect->uniqueID, GetParam().uniqueId);
    EXPECT_EQ (effect->numParams, 44);
    EXPECT_EQ (effect->numPrograms, 1);
    // 304 corresponds to the VST3 build's 3.0.4.
    EXPECT_EQ (dispatch (effGetVendorVersion), 304);
    EXPECT_EQ (text (effGetVendorString), "Zelk Music Inc.");
    // 2 is expected for a synth and 1 for an effect.
    EXPECT_EQ (dispatch (effGetPlugCategory), GetParam().synth ? 2 : 1);

    for (int i = 0; i < 44; ++i)
        EXPECT_TRUE (parameterNames()[i].startsWith (text (effGetParamName, i))) << i;

    for (const char* canDo : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                               "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents",
                               "receiveVstTimeInfo", "conformsToWindowRules", "bypass" })
        EXPECT_EQ (dispatch (effCanDo, 0, 0, const_cast<char*> (canDo)), 1) << canDo;
}

TEST_P (Vst2Smoke, TheDefaultProgramAndTheStateRoundTrip)
{
    EXPECT_EQ (text (effGetProgramName), "Default");

    // Program 0 is the default. Its divider value 0.5 is entry 10, which the chunk stores as word
    // 45.
    dispatch (effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 27), 0.5f);   // LFOClockDivider 10
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 29), 1.0f);   // LFOKBTrigger
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 16), 0.0f);

    effect->setParameter (effect, 0, 1.0f);
    // Parameter 0 at 1.0 appears as word 18 = 16383, as in the VST3 state.
    const auto saved = chunk();
    ASSERT_EQ (saved.getSize(), 381u);
    EXPECT_EQ (wordOfBlock (saved, 18), 16383);
    EXPECT_EQ (wordOfBlock (saved, 45), 10);

    effect->setParameter (effect, 0, 0.0f);
    // A copy is passed because effSetChunk takes a non-const pointer, and saved stays unchanged
    // for the comparison.
    auto copy = saved;
    dispatch (effSetChunk, 0, (t_fstPtrInt) copy.getSize(), copy.getData());
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 1.0f);
    // Restoring must give back the same 381 bytes, byte for byte.
    EXPECT_EQ (chunk(), saved);
}

// Each build must report its own unique ID; the tests are named Effect and Instrument.
INSTANTIATE_TEST_SUITE_P (Builds, Vst2Smoke,
                          ::testing::Values (Build { SORVANTA_FX_VST2, fourCC ("Qv7r"), false },
                                             Build { SORVANTA_VI_VST2, fourCC ("Qv7i"), true }),
                          [] (const auto& info) { return info.param.synth ? "Instrument" : "Effect"; });

#endif
