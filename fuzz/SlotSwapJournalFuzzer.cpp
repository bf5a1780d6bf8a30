// A slot-swap journal as a crash, a broken disk or another program may leave
// it in the bank folder: any bytes are finished as a journal at the next
// start. Whatever they say, nothing outside the two slot files is written or
// created, and a slot is changed only by a journal that is then removed.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzEnvironment.h"
#include "librarian/SlotSwapJournal.h"

namespace
{
    /** What the two slot files hold before each input (the seeds' journals
        name these bytes). */
    juce::MemoryBlock slotContent (int slot)
    {
        juce::MemoryBlock block (381);
        block.fillWith ((juce::uint8) (slot == 0 ? 0x11 : 0x22));
        return block;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static const auto outer = FuzzEnvironment::get().getHome().getChildFile ("journal");
    static const auto bank = outer.getChildFile ("bank");
    static const auto journal = bank.getChildFile (".slot-swap.0123abcd.sorvanta-swap");

    bank.deleteRecursively();
    bank.createDirectory();
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto content = slotContent (slot);
        bank.getChildFile (slot == 0 ? "000.syx" : "001.syx").replaceWithData (content.getData(), content.getSize());
    }
    if (! journal.replaceWithData (data, size))
        return 0;

    const auto before = FuzzEnvironment::namesIn (bank);
    SlotSwapJournal::finishInterruptedSwaps (bank);
    const auto after = FuzzEnvironment::namesIn (bank);

    SORVANTA_FUZZ_CHECK (FuzzEnvironment::namesIn (outer) == juce::StringArray ("bank"), "a journal wrote outside the bank folder");
    SORVANTA_FUZZ_CHECK (after == before || (after == juce::StringArray ("000.syx", "001.syx") && ! journal.exists()),
                         "finishing a journal left or made a file other than the slots");

    bool changed = false;
    for (int slot = 0; slot < 2; ++slot)
    {
        juce::MemoryBlock now;
        bank.getChildFile (slot == 0 ? "000.syx" : "001.syx").loadFileAsData (now);
        changed = changed || now != slotContent (slot);
    }
    SORVANTA_FUZZ_CHECK (! changed || ! journal.exists(), "a slot was changed by a journal that stayed");
    return 0;
}
