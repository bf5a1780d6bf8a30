// Blocks from the pipe between the editor and the port handler: any bytes as
// a block the model receives and as one the port handler receives.

#include "fuzz/FuzzEnvironment.h"
#include "porthandler/MidiPortHandler.h"

namespace
{
    MidiPortHandler& getPortHandler()
    {
        // The pipe in the fuzzer's own home; no editor ever connects, so a
        // reply goes nowhere at once, and a port that will not open is not
        // tried again.
        static auto* handler = []
        {
            MidiPortHandler::Timing timing;
            timing.keepAliveMs = 3600 * 1000;
            timing.quitAfterLostMs = 3600 * 1000;
            timing.writeTimeoutMs = 0;
            timing.retryIntervalMs = 1;
            timing.retryForMs = 0;
            const auto pipe = FuzzEnvironment::get().getHome().getChildFile ("pipe").getFullPathName();
            return new MidiPortHandler (pipe, timing);
        }();
        return *handler;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get().getModel();
    getPortHandler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    const juce::MemoryBlock block (data, size);

    environment.getModel().messageReceived (block);
    getPortHandler().messageReceived (block);

    environment.runPendingMessages();
    return 0;
}
