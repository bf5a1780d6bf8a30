// The marks of slots changed and not yet sent, as a crash, a broken disk or
// another program may leave their file in the bank folder: any bytes are
// read when the bank table is made. Whatever they say, the slot files are
// left alone, and the next change of the marks replaces the file with one
// that the table after it reads back as this one left them (beside it only
// the lock file that every change of the marks takes).

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzEnvironment.h"
#include "librarian/BankFolderLock.h"
#include "librarian/HardwareBankSlots.h"

#include <algorithm>

namespace
{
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
    static const auto outer = FuzzEnvironment::get().getHome().getChildFile ("marks");
    static const auto bank = outer.getChildFile ("bank");
    static const auto marksFile = bank.getChildFile (HardwareBankSlots::marksFileName);
    static PresetFolderScanner scanner;

    bank.deleteRecursively();
    bank.createDirectory();
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto content = slotContent (slot);
        HardwareBankSlots::slotFile (bank, slot).replaceWithData (content.getData(), content.getSize());
    }
    if (! marksFile.replaceWithData (data, size))
        return 0;

    std::vector<int> expected;
    {
        HardwareBankSlots slots (bank, scanner);
        expected = slots.getModifiedSlots();
        for (const auto slot : expected)
            SORVANTA_FUZZ_CHECK (slot >= 0 && slot < HardwareBankSlots::numSlots, "a mark outside the bank");

        SORVANTA_FUZZ_CHECK (slots.setModified (5).wasOk(), "a mark could not be stored over whatever the file held");
        if (std::find (expected.begin(), expected.end(), 5) == expected.end())
            expected.insert (std::upper_bound (expected.begin(), expected.end(), 5), 5);
    }

    HardwareBankSlots next (bank, scanner);
    SORVANTA_FUZZ_CHECK (next.getModifiedSlots() == expected, "the next table read other marks than were left");
    SORVANTA_FUZZ_CHECK (FuzzEnvironment::namesIn (outer) == juce::StringArray ("bank"), "the marks wrote outside the bank folder");
    SORVANTA_FUZZ_CHECK (FuzzEnvironment::namesIn (bank) == juce::StringArray (".modified-slots", BankFolderLock::lockFileName, "000.syx", "001.syx"),
                         "the marks left or made a file other than theirs and their lock");
    for (int slot = 0; slot < 2; ++slot)
    {
        juce::MemoryBlock now;
        HardwareBankSlots::slotFile (bank, slot).loadFileAsData (now);
        SORVANTA_FUZZ_CHECK (now == slotContent (slot), "a slot file was changed by its marks");
    }
    return 0;
}
