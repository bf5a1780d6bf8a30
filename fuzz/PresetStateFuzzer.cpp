// The preset decoder and the host's state: any bytes as a preset block, as a
// global-settings block and as a state a host restores.

#include "fuzz/FuzzEnvironment.h"
#include "model/InputChecks.h"

namespace
{
    void checkIsPresetBlock (const juce::MemoryBlock& block, const char* what)
    {
        const auto* b = static_cast<const juce::uint8*> (block.getData());
        SORVANTA_FUZZ_CHECK (block.getSize() == (size_t) SysexReader::presetBlockSize, what);
        SORVANTA_FUZZ_CHECK (b[0] == 0xF0 && b[1] == 0x04 && b[2] == 0x08, what);
        SORVANTA_FUZZ_CHECK (InputChecks::isCompleteMidiMessage (b, block.getSize()), what);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get().getModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& model = environment.getModel();
    const juce::MemoryBlock input (data, size);

    // The decoder alone, in both of its areas.
    SysexReader preset;
    preset.fillPresetFromMemory (input);
    preset.getPresetName();
    preset.getPresetCategory();
    preset.fillMemoryFromPreset();
    checkIsPresetBlock (preset.getSysexBlock(), "a decoded preset does not encode as a preset message");

    SysexReader globals;
    globals.fillGlobalsFromMemory (input);
    for (int i = 0; i < SysexReader::numGlobalsWords; ++i)
        globals.getGlobalWord (i);

    // The host's state: whatever is restored, what is saved next is a
    // preset, and restoring that changes nothing any more.
    model.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    model.getStateInformation (saved);
    checkIsPresetBlock (saved, "the saved state is not a preset message");

    model.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    model.getStateInformation (savedAgain);
    SORVANTA_FUZZ_CHECK (savedAgain == saved, "restoring a saved state changed it");

    environment.runPendingMessages();
    return 0;
}
