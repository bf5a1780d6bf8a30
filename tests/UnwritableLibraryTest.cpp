#include <gtest/gtest.h>

#include "librarian/CategoriesEditor.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/PresetFileOperations.h"
#include "tests/LibraryTestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A library folder the system will not write: a full disk, a read-only mount
// and a folder without write permission. Each of them is made for real: a
// small tmpfs or a read-only bind mount in a private mount namespace of a
// child process (so nothing of it reaches this machine's mounts), or, for
// root, whom permissions do not stop, a child without the capabilities that
// override them.

namespace
{
    const char* const placeVariable = "SORVANTA_UNWRITABLE_PLACE";
    const char* const namespaceVariable = "SORVANTA_PARENT_MOUNT_NAMESPACE";

    struct Place
    {
        const char* name;
        int error;            // what the system answers a write there
        bool needsMounts;     // else the permissions alone refuse it
    };

    const Place places[] = {
        { "fullDisk",      ENOSPC, true },
        { "readOnlyMount", EROFS,  true },
        { "noPermission",  EACCES, false },
    };

    void PrintTo (const Place& place, std::ostream* os)   { *os << place.name; }

    const Place* placeNamed (const juce::String& name)
    {
        for (const auto& p : places)
            if (name == p.name)
                return &p;
        return nullptr;
    }

    juce::String mountNamespace()
    {
        char link[128] = {};
        const auto n = ::readlink ("/proc/self/ns/mnt", link, sizeof (link) - 1);
        return n > 0 ? juce::String (link, (size_t) n) : juce::String();
    }

    juce::String errorText (int error)   { return std::strerror (error); }

    /** Whether a program started after these words runs. */
    bool works (juce::StringArray prefix)
    {
        prefix.add ("true");
        return runProgram (prefix, {}, 30000).exitCode == 0;
    }

    /** The program and arguments that start a child in a private mount
        namespace (as root, or as a user mapped to root in a user namespace
        of its own); empty when this system gives neither. */
    juce::StringArray privateMountsPrefix()
    {
        const juce::StringArray asRoot { "unshare", "--mount", "--propagation", "private" };
        const juce::StringArray asUser { "unshare", "--map-root-user", "--mount", "--propagation", "private" };

        for (const auto& prefix : ::geteuid() == 0 ? std::vector { asRoot, asUser } : std::vector { asUser })
            if (works (prefix))
                return prefix;
        return {};
    }

    /** Drops the capabilities with which root writes whatever the permissions say. */
    const juce::StringArray withoutPermissionOverride { "setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--" };
}

class UnwritableLibrary : public ::testing::TestWithParam<Place> {};

TEST_P (UnwritableLibrary, EveryWriteAndRenameThereNamesTheSystemsReason)
{
    const auto& place = GetParam();
    juce::StringArray command;

    if (place.needsMounts)
    {
        command = privateMountsPrefix();
        if (command.isEmpty())
            GTEST_SKIP() << "this system makes no private mount namespace (unshare --mount failed), "
                            "so no tmpfs or read-only mount can be made for the test";
    }

    if (! place.needsMounts && ::geteuid() == 0)
    {
        if (! works (withoutPermissionOverride))
            GTEST_SKIP() << "setpriv (util-linux) cannot drop root's capabilities here, and root writes through every permission";
        command.addArray (withoutPermissionOverride);
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    command.addArray ({ self, "--gtest_also_run_disabled_tests",
                        "--gtest_filter=UnwritableLibraryWorker.DISABLED_EveryWriteAndRenameThere" });

    const auto run = runProgram (command, { { placeVariable, juce::String (place.name) },
                                            { namespaceVariable, mountNamespace() } }, 120000);

    EXPECT_EQ (run.exitCode, 0) << run.describe() << "\n" << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
    EXPECT_FALSE (run.output.contains ("[  SKIPPED ]")) << run.output;
}

INSTANTIATE_TEST_SUITE_P (Places, UnwritableLibrary, ::testing::ValuesIn (places),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Run only by the test above, in a child made for it.
TEST (UnwritableLibraryWorker, DISABLED_EveryWriteAndRenameThere)
{
    const auto* env = std::getenv (placeVariable);
    const auto* place = placeNamed (env != nullptr ? juce::String (env) : juce::String());
    ASSERT_NE (place, nullptr) << "started without a place";
    if (place->needsMounts)
    {
        // Never mount anything in the namespace the tests run in.
        const auto* parent = std::getenv (namespaceVariable);
        ASSERT_TRUE (parent != nullptr && mountNamespace().isNotEmpty() && mountNamespace() != parent)
            << "not in a mount namespace of its own";
    }

    ScopedTestHome home;
    AlertRecorder alerts;
    LibraryTempFolder t;
    const auto library = t / "Library";
    const auto outside = t / "Outside";
    library.createDirectory();
    outside.createDirectory();

    if (place->error == ENOSPC)
        ASSERT_EQ (::mount ("tmpfs", library.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k"), 0) << std::strerror (errno);

    // The library as the user left it, before the place stops taking writes.
    const auto preset = library.getChildFile ("Good1.syx");
    const auto categories = library.getChildFile ("PresetCategories.xml");
    const auto bank = library.getChildFile ("Hardware bank");
    const auto folder = library.getChildFile ("Pads");
    writePreset (preset, "Good1", 2, 1);
    writeCategories (categories, { "Keys", "Bass", "Lead" });
    writePreset (HardwareBankSlots::slotFile (bank, 0), "Slot 0", 1, 2);
    folder.createDirectory();
    writePreset (outside.getChildFile ("Pasted.syx"), "Pasted", 0, 3);
    writePreset (outside.getChildFile ("Moved.syx"), "Moved", 0, 4);

    const auto unmount = [&]
    {
        if (place->needsMounts)
            ::umount2 (library.getFullPathName().toRawUTF8(), MNT_DETACH);
    };

    switch (place->error)
    {
        case ENOSPC:
        {
            // Filled to the last block.
            const juce::MemoryBlock block (4096, true);
            const auto filler = ::open (library.getChildFile (".filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE (filler, 0);
            while (::write (filler, block.getData(), block.getSize()) > 0) {}
            while (::write (filler, block.getData(), 1) > 0) {}
            ::close (filler);
            break;
        }
        case EROFS:
            ASSERT_EQ (::mount (library.getFullPathName().toRawUTF8(), library.getFullPathName().toRawUTF8(),
                                nullptr, MS_BIND | MS_REC, nullptr), 0) << std::strerror (errno);
            ASSERT_EQ (::mount (nullptr, library.getFullPathName().toRawUTF8(), nullptr,
                                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror (errno);
            break;
        case EACCES:
            for (const auto& f : { library, bank, folder })
                ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0555), 0);
            break;
        default:
            FAIL();
    }

    // The place refuses a new file as it should, or the test proves nothing.
    {
        const auto probe = library.getChildFile ("probe");
        const auto fd = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        const auto error = fd < 0 ? errno : (::write (fd, "x", 1) < 0 ? errno : 0);
        if (fd >= 0)
            ::close (fd);
        probe.deleteFile();
        if (error != place->error)
        {
            unmount();
            FAIL() << "the place answers \"" << std::strerror (error) << "\" to a write, not \"" << std::strerror (place->error) << "\"";
        }
    }

    const auto reason = errorText (place->error);
    const auto before = contentOf (preset);
    const auto slotBefore = contentOf (HardwareBankSlots::slotFile (bank, 0));
    const auto categoriesBefore = contentOf (categories);

    /** What an action told the user: the problem it returned, or the alert it showed. */
    const auto toldByAlert = [&] (const std::function<void()>& action)
    {
        const auto count = alerts.getAlerts().size();
        action();
        return alerts.getAlerts().size() > count ? alerts.getAlerts().back().message : juce::String();
    };

    struct Case
    {
        const char* what;
        std::function<juce::String()> act;   // what the user is told; empty: it worked
        bool worksOnAFullDisk;               // a rename needs no new block
    };
    const Case cases[] = {
        { "a rename in the preset table",
          [&] { return LibraryFileActions::renamePreset (preset, "Better").problem; }, false },
        { "a category change",
          [&] { return LibraryFileActions::setCategory (preset, 5).getErrorMessage(); }, false },
        { "the preset written where it lies (a rename in the top bar, a save)",
          [&] { return toldByAlert ([&] { SysexReader record (preset); record.setPresetName ("Better"); record.writePresetToFile(); }); }, false },
        { "a category rename",
          [&] { return toldByAlert ([&] { CategoriesEditor editor (categories); editor.changeName (2, "Pipes"); }); }, false },
        { "a slot rename",
          [&]
          {
              PresetFolderScanner scanner;
              HardwareBankSlots slots (bank, scanner);
              slots.reload();
              return slots.renameSlot (0, "Renamed").getErrorMessage();
          }, false },
        { "a paste",
          [&] { return LibraryFileActions::copyInto ({ outside.getChildFile ("Pasted.syx").getFullPathName() }, library).problems.joinIntoString ("\n"); }, false },
        { "a move from another folder",
          [&] { return LibraryFileActions::movePresets ({ outside.getChildFile ("Moved.syx") }, library).problems.joinIntoString ("\n"); }, false },
        { "a folder rename",
          [&] { return PresetFileOperations::renameFolder (folder, "Pads 2").problem; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto told = c.act();
        if (place->error == ENOSPC && c.worksOnAFullDisk)
            EXPECT_EQ (told, "");
        else
            EXPECT_TRUE (told.contains (reason)) << "told: \"" << told << "\"";
    }

    // Nothing the user had was lost or half written.
    EXPECT_EQ (contentOf (preset), before);
    EXPECT_EQ (contentOf (HardwareBankSlots::slotFile (bank, 0)), slotBefore);
    EXPECT_EQ (contentOf (categories), categoriesBefore);
    EXPECT_TRUE (outside.getChildFile ("Moved.syx").existsAsFile());

    unmount();
    for (const auto& f : { library, bank, folder, library.getSiblingFile ("Pads 2") })
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);
}
