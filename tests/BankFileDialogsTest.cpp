// Where the bank file dialogs start and what name a saved bank gets: the
// page's own dialogs, with only the system's file dialog answered in the
// user's place.

#include "tests/LibrarianFixture.h"
#include "tests/ScriptedLibraryDialogs.h"

using namespace librarian_test;

namespace
{
    /** The page's dialogs; the system's file dialog answers what `answer`
        makes of the file it would start at ({}: cancelled). */
    struct FileDialogAnswers : LibrarianDialogs
    {
        std::vector<juce::File> starts;
        std::function<juce::File (const juce::File& start)> answer = [] (const juce::File&) { return juce::File(); };

        void askForFile (const juce::String&, const juce::File& start, bool, std::function<void (const juce::File&)> chosen) override
        {
            starts.push_back (start);
            if (const auto file = answer (start); file != juce::File())
                chosen (file);
        }
    };

    struct BankFileDialogs : LibrarianOnFakePorts
    {
        ScriptedLibraryDialogs questions;
        FileDialogAnswers* files = nullptr;

        void SetUp() override
        {
            LibrarianOnFakePorts::SetUp();
            build();

            // Every slot holds a preset, so the export asks nothing before its dialog.
            for (int slot = 0; slot < 128; ++slot)
                writePreset (HardwareBankSlots::slotFile (page->hardwareBank->bankFolder, slot), "Slot " + juce::String (slot));
            page->hardwareBank->reloadFolder();

            auto answers = std::make_unique<FileDialogAnswers>();
            files = answers.get();
            page->setDialogs (std::move (answers));
        }

        juce::File inHome (const juce::String& path) const   { return home.getHome().getChildFile (path); }

        /** The export button, offline: the bank assembled from the slot files. */
        void exportBank()
        {
            page->hardwareConnected = false;
            click (*page->exportBankButton);
        }

        void importBank()
        {
            page->hardwareConnected = true;
            click (*page->importBankButton);
        }
    };

    constexpr size_t bankSize = 46625;
}

TEST_F (BankFileDialogs, TheyStartInAFolderThatExistsAndTheNextOneStartsWhereTheLastOneWent)
{
    // A fresh home has neither a desktop nor a documents folder.
    ASSERT_FALSE (inHome ("Desktop").exists());
    files->answer = [] (const juce::File& start) { return start; };   // the proposed name, as it is
    exportBank();
    ASSERT_EQ (files->starts.size(), 1u);
    EXPECT_EQ (files->starts.back().getFullPathName(), inHome ("Sorvanta Bank").getFullPathName());
    EXPECT_EQ (inHome ("Sorvanta Bank.syx").getSize(), (juce::int64) bankSize) << "the extension is added";
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts().front().message;

    // The import dialog starts where the bank went, so it lists the file.
    files->answer = [] (const juce::File&) { return juce::File(); };
    importBank();
    EXPECT_EQ (files->starts.back().getFullPathName(), home.getHome().getFullPathName());

    // A bank saved elsewhere: both dialogs start there next.
    inHome ("Documents/Banks").createDirectory();
    files->answer = [this] (const juce::File&) { return inHome ("Documents/Banks/Live Set"); };
    exportBank();
    EXPECT_EQ (inHome ("Documents/Banks/Live Set.syx").getSize(), (juce::int64) bankSize);
    files->answer = [] (const juce::File&) { return juce::File(); };
    exportBank();
    EXPECT_EQ (files->starts.back().getFullPathName(), inHome ("Documents/Banks/Sorvanta Bank").getFullPathName());
    importBank();
    EXPECT_EQ (files->starts.back().getFullPathName(), inHome ("Documents/Banks").getFullPathName());

    // That folder gone: the documents folder, now that there is one.
    inHome ("Documents/Banks").deleteRecursively();
    importBank();
    EXPECT_EQ (files->starts.back().getFullPathName(), inHome ("Documents").getFullPathName());
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts().front().message;
}

TEST_F (BankFileDialogs, ANameWithoutExtensionGetsOneAndTheFileItNamesIsReplacedOnlyWhenTheUserSaysSo)
{
    const auto existing = inHome ("Live.syx");
    struct Case { const char* typed; std::deque<bool> replace; const char* written; bool asked; };
    const Case cases[] = {
        { "Live",     { false }, nullptr,    true },    // "Live.syx" exists: asked, and kept
        { "Live",     { true },  "Live.syx", true },    // asked, and replaced
        { "Live.syx", {},        "Live.syx", false },   // the system's dialog asked already
        { "Set.SYX",  {},        "Set.SYX",  false },
        { "Set.2024", {},        "Set.2024", false },   // a name with an extension keeps it
    };
    for (const auto& c : cases)
    {
        existing.replaceWithText ("an older file");
        questions.asked.clear();
        questions.confirmations = c.replace;
        files->answer = [this, &c] (const juce::File&) { return inHome (c.typed); };
        exportBank();

        EXPECT_EQ (! questions.asked.empty(), c.asked) << c.typed;
        if (c.asked && ! questions.asked.empty())
        {
            EXPECT_EQ (questions.asked.back().kind, "confirm");
            EXPECT_TRUE (questions.asked.back().text.contains ("\"Live.syx\"")) << questions.asked.back().text;
        }
        if (c.written != nullptr)
            EXPECT_EQ (inHome (c.written).getSize(), (juce::int64) bankSize) << c.typed;
        else
            EXPECT_EQ (existing.loadFileAsString(), "an older file") << c.typed;
    }
    EXPECT_FALSE (inHome ("Live").exists()) << "a file without the extension";
}
