/*
 * Checks where PipeLocation puts named pipes, and that pipe files this user does not own are never
 * read. The first two tests point TMPDIR and XDG_RUNTIME_DIR at folders inside a ScopedTestHome,
 * then compare PipeLocation::getPath with the folder expected. When something is planted under the
 * fallback folder's name first, getPath must give an empty path. The third test feeds a command
 * through FIFOs, open to all, made in /tmp under a bare name, and checks that MidiPortHandler
 * opens no output. The StandaloneProbe tests time the standalone editor's timer 3 look for a
 * plug-in editor, which must return quickly and raise one alert only when that editor exists.
 */
#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"
#include "model/PipeLocation.h"
#include "porthandler/MidiPortHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace editor_test;

namespace
{
    /** Sets or (with nullptr) removes an environment variable for its life. */
    struct ScopedEnvironment
    {
        // Whatever value the variable held before is saved before the new one is set, so the
        // destructor can put it back. A variable that was absent stays absent afterwards, because
        // previous stays empty.
        ScopedEnvironment (const char* n, const char* value) : name (n)
        {
            // The pointer from std::getenv may no longer be valid after setenv, so the old value
            // is copied into a juce::String first.
            if (const char* old = std::getenv (name))
                previous = juce::String::fromUTF8 (old);
            set (value);
        }
        ~ScopedEnvironment()    { set (previous.has_value() ? previous->toRawUTF8() : nullptr); }

        // A null value unsets the variable. The overwrite flag of 1 makes setenv replace a value
        // that is already there.
        void set (const char* value) const
        {
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        // Only the pointer is kept, so the caller's string must outlive this object; every use in
        // this file passes a literal.
        const char* name;
        std::optional<juce::String> previous;
    };

    // lstat, unlike stat, does not follow links, so a link to a directory fails S_ISDIR. The mask
    // 077 keeps only the group and other bits: 0700 gives 0 and passes, 0710 gives 010 and fails.
    bool isPrivateFolderOfOurs (const juce::String& path)
    {
        struct stat info {};
        return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
            && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    // The fallback folder's name inside TMPDIR holds the effective uid, so for uid 1000 and a
    // temporary folder /h/tmp the result is /h/tmp/zelk-sorvanta-1000.
    juce::String ourFolderIn (const juce::File& temporary)
    {
        return temporary.getFullPathName() + "/zelk-sorvanta-" + juce::String ((juce::int64) ::geteuid());
    }

    const char* const editorPipe = "Sorvanta Editor Plugin";
}

TEST (PipeLocation, APipeKeepsItsNameInAFolderOnlyTheUserCanReach)
{
    ScopedTestHome home;
    const auto temporary = home.getHome().getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    // TMPDIR points into the test home, so any fallback folder is made there and removed with the
    // home.
    ScopedEnvironment tmpdir ("TMPDIR", temporary.getFullPathName().toRawUTF8());

    // runtime is not made here; the first case still expects it to be a private folder of this
    // user once getPath has run.
    const auto runtime = home.getHome().getChildFile ("runtime").getFullPathName();
    const auto open = home.getHome().getChildFile ("open").getFullPathName();
    // mkdir's mode is reduced by the umask, so chmod then sets 0755 exactly, giving a folder that
    // others may enter.
    ASSERT_EQ (::mkdir (open.toRawUTF8(), 0700), 0);
    ASSERT_EQ (::chmod (open.toRawUTF8(), 0755), 0);
    const auto ours = ourFolderIn (temporary);

    // Only a runtime folder that is absolute, present and private is used as it stands; each other
    // case must fall back to the folder in TMPDIR.
    const struct { const char* label; std::optional<juce::String> runtimeFolder; juce::String expectedFolder; } cases[] = {
        { "the session's private runtime folder", runtime,            runtime },
        { "a runtime folder others may enter",    open,               ours },
        { "a relative runtime folder",            juce::String ("runtime"), ours },
        { "a runtime folder that is not there",   runtime + "/none",  ours },
        { "no runtime folder",                    std::nullopt,       ours },
    };

    for (const auto& c : cases)
    {
        // XDG_RUNTIME_DIR is set for one case only; the end of the loop body puts the outer value
        // back.
        ScopedEnvironment xdg ("XDG_RUNTIME_DIR", c.runtimeFolder.has_value() ? c.runtimeFolder->toRawUTF8() : nullptr);
        EXPECT_EQ (PipeLocation::getPath (editorPipe), c.expectedFolder + "/" + editorPipe) << c.label;
        // The folder must exist after the call with this user as owner and no group or other bits,
        // whether getPath made it or an earlier case did.
        EXPECT_TRUE (isPrivateFolderOfOurs (c.expectedFolder)) << c.label;
        // A second pipe name shows that the folder choice does not depend on the name.
        EXPECT_EQ (PipeLocation::getPath (MidiPortHandler::defaultPipeName),
                   c.expectedFolder + "/" + MidiPortHandler::defaultPipeName) << c.label;
    }
}

// Each case plants something under the fallback folder's name before getPath runs. getPath must
// then give an empty path, and no FIFO must be seen there.
TEST (PipeLocation, AFolderSomebodyElseCouldReachIsNeverUsed)
{
    ScopedTestHome home;
    const auto temporary = home.getHome().getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    ScopedEnvironment tmpdir ("TMPDIR", temporary.getFullPathName().toRawUTF8());
    // With no runtime folder the fallback is the only place getPath can choose.
    ScopedEnvironment xdg ("XDG_RUNTIME_DIR", nullptr);

    const auto ours = ourFolderIn (temporary);
    const auto elsewhere = home.getHome().getChildFile ("elsewhere").getFullPathName();
    ASSERT_EQ (::mkdir (elsewhere.toRawUTF8(), 0700), 0);
    // Only root can hand a folder to another uid, so the last case is planted only when running as
    // root.
    const bool root = ::geteuid() == 0;

    // The lambda keeps ours by reference and mode by value. chmod follows mkdir because a umask of
    // 022 would otherwise turn 0777 into 0755.
    const auto folderWithMode = [&] (mode_t mode)
    {
        return [&ours, mode] { return ::mkdir (ours.toRawUTF8(), 0700) == 0 && ::chmod (ours.toRawUTF8(), mode) == 0; };
    };

    // Each makes the thing under our folder's name before we do. Any one
    // permission for the group or for others is one too many.
    const struct { juce::String label; std::function<bool()> plant; } cases[] = {
        { "a folder others may write to", folderWithMode (0777) },
        { "mode 0707",                    folderWithMode (0707) },
        { "mode 0703",                    folderWithMode (0703) },
        { "mode 0770",                    folderWithMode (0770) },
        { "mode 0740",                    folderWithMode (0740) },
        { "mode 0720",                    folderWithMode (0720) },
        { "mode 0710",                    folderWithMode (0710) },
        { "mode 0704",                    folderWithMode (0704) },
        { "mode 0702",                    folderWithMode (0702) },
        { "mode 0701",                    folderWithMode (0701) },
        { "a link to a private folder",   [&] { return ::symlink (elsewhere.toRawUTF8(), ours.toRawUTF8()) == 0; } },
        { "a FIFO",                       [&] { return ::mkfifo (ours.toRawUTF8(), 0666) == 0; } },
        { "another user's private folder", [&] { return root && ::mkdir (ours.toRawUTF8(), 0700) == 0 && ::chown (ours.toRawUTF8(), 65534, 65534) == 0; } },
    };

    for (const auto& c : cases)
    {
        // For a non-root run only the chown case fails to plant, since its lambda stops at root
        // being false. As root, each case must plant.
        if (! c.plant())
        {
            EXPECT_FALSE (root) << c.label << ": could not be planted";
            continue;
        }

        EXPECT_TRUE (PipeLocation::getPath (editorPipe).isEmpty()) << c.label;
        // The empty path from getPath is passed on, and no FIFO may be reported for it.
        EXPECT_FALSE (PipeLocation::fifosExist (PipeLocation::getPath (editorPipe))) << c.label;

        ::rmdir (ours.toRawUTF8());
        ::unlink (ours.toRawUTF8());
    }

    // After each case both rmdir and unlink are tried, since only one fits what was planted. With
    // the name free, getPath makes and uses its own folder.
    EXPECT_EQ (PipeLocation::getPath (editorPipe), ours + "/" + editorPipe) << "once the name is free again";
}

// MidiPortHandler is given a bare name that other users could take in /tmp first. It must read
// nothing from pipes found there.
TEST (PipeLocation, FifosAnotherUserMadeInTmpNeverReachThePortHandler)
{
    ScopedTestHome home;
    // The fake provider offers one input, Keys, and one output, Out A; opening Out A is what a
    // read command would cause.
    ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray { "Keys" }, juce::StringArray { "Out A" }) };

    // Where JUCE would put the pipe of a bare name: made first, open to all,
    // and held open by the other user to feed whoever reads.
    const auto name = "sorvanta-planted-" + juce::Uuid().toString().substring (0, 12);
    // A fresh UUID prefix keeps this run clear of pipes left by any earlier run.
    const auto planted = "/tmp/" + name;
    for (const char* end : { "_in", "_out" })
    {
        // chmod sets 0666 after mkfifo because the umask may have removed bits. As root the FIFOs
        // are also given to another uid, and a failure there is tolerated.
        ASSERT_EQ (::mkfifo ((planted + end).toRawUTF8(), 0666), 0);
        ::chmod ((planted + end).toRawUTF8(), 0666);
        if (::geteuid() == 0)
            (void) ::chown ((planted + end).toRawUTF8(), 65534, 65534);
    }
    // Opening read-write with O_NONBLOCK returns at once, without a peer, and keeps the write end
    // open. The frame written below then waits in the pipe for any reader.
    const int feeder = ::open ((planted + "_in").toRawUTF8(), O_RDWR | O_NONBLOCK);
    ASSERT_GE (feeder, 0);

    // Long keep-alive and lost-connection times keep the handler running through the 300 ms loop.
    MidiPortHandler::Timing timing;
    timing.keepAliveMs = timing.quitAfterLostMs = 60000;
    {
        MidiPortHandler handler (name, timing);

        juce::MemoryOutputStream frame;
        const juce::String command ("openMidiOut::Out A");
        frame.writeInt ((int) MidiPortHandler::blockHeaderNumber);
        // The length field counts one byte more than the command's UTF-8 bytes, so 19 for the
        // 18-byte openMidiOut::Out A.
        frame.writeInt ((int) command.getNumBytesAsUTF8() + 1);
        frame.writeByte (0);
        frame << command;
        ASSERT_EQ (::write (feeder, frame.getData(), frame.getDataSize()), (ssize_t) frame.getDataSize());

        runLoop (300);
        // Had the handler read the planted _in FIFO, the command would have opened Out A on the
        // fake provider.
        EXPECT_EQ (midi.provider->openOutputs(), 0) << "the planted pipe was read";
        // The handler's own FIFOs must exist at getPath for the same name, in the private folder.
        EXPECT_TRUE (PipeLocation::fifosExist (PipeLocation::getPath (name))) << "the handler's own pipe";
    }

    ::close (feeder);
    for (const char* end : { "_in", "_out" })
        ::unlink ((planted + end).toRawUTF8());
}

//==============================================================================
namespace
{
    // Members are built in declaration order and destroyed in reverse, so the pipe, home, fake
    // MIDI and alert recorder outlive both models and editors.
    struct StandaloneProbe : ::testing::Test
    {
        ScopedPrivateInstancePipe pipe;
        ScopedTestHome home;
        ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray {}, juce::StringArray { "Out" }) };
        AlertRecorder alerts;

        std::unique_ptr<PluginAudioProcessor> pluginModel = std::make_unique<PluginAudioProcessor>();
        std::unique_ptr<PluginAudioProcessorEditor> pluginEditor;
        PluginAudioProcessor standaloneModel { PluginAudioProcessor::Flavour::standalone };
        std::unique_ptr<PluginAudioProcessorEditor> standaloneEditor;

        // The standalone editor goes first, then the plug-in editor. Each model is told its editor
        // is going before the editor is deleted, and editorBeingDeleted is skipped when none is
        // open.
        void TearDown() override
        {
            for (auto [model, editor] : { std::pair { &standaloneModel, &standaloneEditor }, std::pair { pluginModel.get(), &pluginEditor } })
            {
                if (*editor != nullptr)
                    model->editorBeingDeleted (editor->get());
                editor->reset();
            }
        }

        // createEditor's result is cast to the concrete editor; dynamic_cast gives nullptr for any
        // other editor type.
        static PluginAudioProcessorEditor* open (PluginAudioProcessor& model)
        {
            return dynamic_cast<PluginAudioProcessorEditor*> (model.createEditor());
        }

        /** How long one tick of the standalone's timer 3 keeps the message thread. */
        double timedLook() const
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            standaloneEditor->timerCallback (3);
            return juce::Time::getMillisecondCounterHiRes() - start;
        }
    };
}

TEST_F (StandaloneProbe, ALookReturnsAtOnceWhateverItFinds)
{
    // The path must not be empty, or the FIFO case would plant nothing and prove nothing.
    const auto path = PipeLocation::getPath (PluginAudioProcessorEditor::getInstancePipeName());
    ASSERT_TRUE (path.isNotEmpty());

    // Alerts are never cleared and leftovers stay, so the counts are totals. The plug-in editor
    // case comes last and meets the stale FIFOs from the case before.
    const struct { const char* label; std::function<void()> arrange; bool editorFound; } cases[] = {
        { "no plug-in editor", [] {}, false },
        { "FIFOs left behind by an editor that died", [&]
          {
              // The FIFOs are made private and owned by this user, so they pass any ownership
              // check, and only the missing editor behind them is tested.
              ASSERT_EQ (::mkfifo ((path + "_in").toRawUTF8(), 0600), 0);
              ASSERT_EQ (::mkfifo ((path + "_out").toRawUTF8(), 0600), 0);
          }, false },
        { "a plug-in editor", [&] { pluginEditor.reset (open (*pluginModel)); }, true },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        standaloneEditor.reset (open (standaloneModel));

        // A look that tried the connection itself would take its time-out
        // (50 ms and more) every time; a busy machine may hold up any one
        // look as long, but hardly all of them.
        double fastest = 1.0e9;
        // The fastest of three looks is kept. Between looks, up to 400 ms is spent waiting for an
        // alert, so a found editor's alert has time to arrive.
        for (int look = 0; look < 3; ++look)
        {
            fastest = juce::jmin (fastest, timedLook());
            waitFor ([&] { return ! alerts.getAlerts().empty(); }, 400);
        }
        // 25 ms is half the 50 ms time-out, so a look that tried the connection itself could not
        // pass.
        EXPECT_LT (fastest, 25.0) << c.label;
        if (c.editorFound)
            EXPECT_TRUE (waitFor ([&] { return ! alerts.getAlerts().empty(); })) << c.label;

        // Repeated looks after a find must not raise a second alert.
        EXPECT_EQ (alerts.getAlerts().size(), c.editorFound ? 1u : 0u) << c.label;
        // Timer 3 stops once an editor is found and keeps running while none is.
        EXPECT_EQ (standaloneEditor->isTimerRunning (3), ! c.editorFound) << c.label;

        // The editor is released inside the loop because the next case opens a new one on the same
        // model.
        standaloneModel.editorBeingDeleted (standaloneEditor.get());
        standaloneEditor.reset();
    }
}

TEST_F (StandaloneProbe, AWindowClosedDuringALookHearsNothingMore)
{
    pluginEditor.reset (open (*pluginModel));
    standaloneEditor.reset (open (standaloneModel));
    // A plug-in editor is open, so this look would raise an alert if its result reached the closed
    // window.
    standaloneEditor->timerCallback (3);

    // The look is under way on its own thread; the editor goes at once and
    // nothing of it is called afterwards.
    standaloneModel.editorBeingDeleted (standaloneEditor.get());
    standaloneEditor.reset();
    runLoop (300);
    EXPECT_TRUE (alerts.getAlerts().empty());
}
