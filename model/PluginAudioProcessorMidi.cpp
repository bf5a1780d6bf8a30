// The model's MIDI link: control changes and SysEx out, the dispatch of what
// the instrument sends, and the ports.

#include "model/PluginAudioProcessor.h"
#include "model/Alerts.h"
#include "model/CoalescedSettingsSaver.h"
#include "model/InputChecks.h"
#include "model/MidiDevices.h"
#include "model/PresetFile.h"
#include "model/PreferenceTable.h"
#include "model/SaturatingCast.h"

#include <cmath>

namespace
{
    // The largest 14-bit value: a float parameter of 1.0 becomes the word 16383, which is 127 in
    // each of the two 7-bit controller bytes.
    constexpr float float14BitScale = 16383.0f;
    // A row whose type text equals this string is treated as a switch, both when its preset word
    // is stored and when its controller is sent.
    constexpr const char* onOffType = "|Off| |On|";

    // Gives hexadecimal digits with no leading zeros, for example 10 becomes "a", so the SysEx
    // builders below accept tokens of any length.
    juce::String hex (int value)    { return juce::String::toHexString (value); }

    // The returned pointer starts after the leading F0, so data[k] here is raw byte k + 1 of the
    // message.
    const juce::uint8* sysexData (const juce::MidiMessage& m)   { return m.getSysExData(); }
}

//==============================================================================
void PluginAudioProcessor::setParameter (int index, float value)
{
    // Whether to send is read once per call, so each change follows the flag's value at the moment
    // it arrives.
    applyParameter (index, value, sendMidiEnabled.load());
}

// Only the store happens under soundLock; sending happens after the lock is released, so a slow
// output never blocks other threads that change the sound.
void PluginAudioProcessor::applyParameter (int index, float value, bool send)
{
    // A host may hand over anything; a value that is no number changes nothing.
    if (! std::isfinite (value))
        return;

    {
        const juce::ScopedLock sl (soundLock);
        storeParameter (index, value);
    }

    if (send)
        sendParameter (index, value);
}

void PluginAudioProcessor::storeParameter (int index, float value)
{
    // The value is stored even when the row has no preset word, so the host and the editor's poll
    // always see it.
    parameters.setHostValue (index, value);

    const auto* row = parameters.getRow (index);
    if (row == nullptr || ! row->hasStructureId || currentPreset == nullptr)
        return;

    // The unclamped value, as the host gave it: a float word is 16383 x value,
    // saturated where a host's huge value would leave the int range. A switch
    // is on from half way, as its controller and its text say.
    const int word = row->type == "float"   ? SaturatingCast::toInt (value * float14BitScale)
                   : row->type == onOffType ? (parameters.getValue (index) >= 0.5f ? 1 : 0)
                                            : SaturatingCast::toInt (parameters.getValue (index));
    // Words wider than 16 bits are cut to their low 16 bits by this cast.
    currentPreset->setWord (row->structureId, (juce::uint16) word);
}

void PluginAudioProcessor::sendParameter (int index, float value)
{
    const auto* row = parameters.getRow (index);
    if (row == nullptr || ! row->hasControllerMsb)
        return;

    // Only rows whose integer range is exactly 0 to 1 are sent as plain fractions; every other
    // range goes through the stepped encoder.
    const bool unitRange = row->minimumInt == 0 && row->maximumInt == 1;

    // The first matching branch wins. A unit-range float with a nonzero LSB controller gets two
    // controllers, one without an LSB gets one 7-bit controller, a switch gets 0 or 64, and
    // anything else is scaled by its step size and offset.
    if (row->type == "float" && unitRange && row->controllerLsb != 0)
        sendValueTo14BitsMSBLSB (row->controllerMsb, row->controllerLsb, value);
    else if (row->type == "float" && unitRange)
        sendValueTo8BitsMSB (row->controllerMsb, value);
    else if (row->type == onOffType)
        sendValueToOnOffMSB (row->controllerMsb, value);
    else
        sendValueToSteppedMSB (row->controllerMsb, value, index, row->stepSize, row->offset);
}

// The encoders take the value unclamped, so that values a little outside 0..1
// keep their bytes; a non-finite value sends nothing and a huge one saturates
// before it becomes an integer.

void PluginAudioProcessor::sendValueTo14BitsMSBLSB (int msbController, int lsbController, float value)
{
    if (! std::isfinite (value))
        return;

    // Example: a value of 1.0 gives v = 16383, so msb = 127 and lsb = 16383 - 128 x 127 = 127.
    const int v = SaturatingCast::toInt (value * float14BitScale);
    const int msb = v / 128;
    const int lsb = v - 128 * msb;

    // A controller number of -1 means that byte has no controller, and that byte is skipped.
    if (msbController != -1 && msb != -1)
        createCCMidiMessage (msbController, msb);
    if (lsbController != -1 && lsb != -1)
        createCCMidiMessage (lsbController, lsb);
}

void PluginAudioProcessor::sendValueTo8BitsMSB (int controller, float value)
{
    if (! std::isfinite (value))
        return;

    // Example: 1.0 gives 127, and 0 gives 0.
    const int v = SaturatingCast::toInt (value * 127.0f);
    if (controller != -1 && v != -1)
        createCCMidiMessage (controller, v);
}

void PluginAudioProcessor::sendValueToOnOffMSB (int controller, float value)
{
    // Compared, not rounded: in single precision 0.49999997 + 0.5 rounds up to
    // 1, and a value outside 0..1 would round to -64 or 128, which 7 bits
    // turn into the opposite of what the stored value says.
    if (controller != -1 && std::isfinite (value))
        createCCMidiMessage (controller, value >= 0.5f ? 64 : 0);
}

void PluginAudioProcessor::sendValueToSteppedMSB (int controller, float value, int index, float stepSize, int offset)
{
    if (! std::isfinite (value))
        return;

    const float real = parameters.convertFrom01 (index, value);
    // The controller value is the real value times the step size, plus the offset. For example, a
    // real value of 3 with step 2 and offset 1 gives 7. The sum is formed in double so that adding
    // the offset to a saturated product cannot overflow int.
    const int v = SaturatingCast::toInt ((double) SaturatingCast::toInt (real * stepSize) + offset);
    if (controller != -1 && v != -1)
        createCCMidiMessage (controller, v);
}

int PluginAudioProcessor::getInstrumentChannel() const
{
    // Limited before adding: a hand-edited setting may hold any number.
    const auto stored = properties->getValue ("MIDI_CH_IN").getLargeIntValue();
    // Example: a stored 20 is limited to 15 and gives channel 16, and a stored -3 gives channel 1.
    // A missing or non-numeric setting reads as 0 and gives channel 1.
    return (int) juce::jlimit<juce::int64> (0, 15, stored) + 1;
}

void PluginAudioProcessor::saveSettingsSoon()
{
    // Several requests made close together lead to one save on the message thread.
    settingsSaver->requestSave();
}

void PluginAudioProcessor::createCCMidiMessage (int controller, int value)
{
    // Both bytes keep only their low 7 bits, so 130 is sent as 2 and -1 as 127.
    sendMidiMessage (juce::MidiMessage::controllerEvent (getInstrumentChannel(), controller & 0x7F, value & 0x7F));
}

void PluginAudioProcessor::sendMidiMessage (const juce::MidiMessage& message)
{
    // The LED blinks even when no output is open and the message is dropped.
    outgoingActivity.signal();

    // The port is copied out under the spin lock and used after it is released. The shared pointer
    // keeps the port alive while it sends, even if openMidiOut replaces it at the same time.
    std::shared_ptr<MidiOutputPort> output;
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        output = midiOutput;
    }

    if (output != nullptr)
        output->sendMessageNow (message);
}

void PluginAudioProcessor::createAndSendSysex (const juce::String& text)
{
    juce::StringArray tokens;
    // Spaces, tabs and line breaks all separate tokens. Text with no tokens sends nothing.
    tokens.addTokens (text, " \t\r\n", {});
    if (tokens.isEmpty())
        return;

    juce::MemoryBlock bytes;
    for (const auto& token : tokens)
    {
        // Only the low byte counts, so only the low byte is kept: a token of
        // any length reads without overflow.
        juce::uint32 value = 0;
        for (auto p = token.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
            // Characters that are not hex digits are skipped. Example: "1FF" becomes 0xFF, "123"
            // becomes 0x23, and a token with no hex digit becomes 0x00.
            if (digit >= 0)
                value = ((value << 4) | (juce::uint32) digit) & 0xFFu;
        }
        const auto b = (juce::uint8) value;
        bytes.append (&b, 1);
    }

    sendMidiMessage (juce::MidiMessage (bytes.getData(), (int) bytes.getSize()));
}

//==============================================================================
void PluginAudioProcessor::request128Presets()
{
    createAndSendSysex ("F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7");
}

void PluginAudioProcessor::requestPanelSound()
{
    createAndSendSysex ("F0 04 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7");
}

void PluginAudioProcessor::requestPreset (int slot)
{
    // The slot is inserted as hexadecimal. A slot of 300 gives "12c", which the low-byte rule
    // sends as 0x2C.
    createAndSendSysex (juce::String ("F0 04 08 06 04 NN 00 00 00 00 00 00 00 00 00 00 F7").replace ("NN", hex (slot)));
}

void PluginAudioProcessor::requestGlobal()
{
    createAndSendSysex ("F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7");
}

void PluginAudioProcessor::requestCvMapping()
{
    createAndSendSysex ("F0 04 08 22 01 00 00 00 00 00 00 00 00 00 01 00 F7");
}

void PluginAudioProcessor::sendGlobalSysexToHardware (int settingId, int value, bool flag, int extra)
{
    // When the flag is false, both the flag byte and the extra byte are sent as 0 and the extra
    // value is ignored.
    createAndSendSysex (juce::String ("F0 04 08 23 aa bb cc dd F7")
                            .replace ("aa", hex (settingId))
                            .replace ("bb", hex (flag ? 1 : 0))
                            .replace ("cc", hex (value))
                            .replace ("dd", hex (flag ? extra : 0)));
}

void PluginAudioProcessor::sendToPanelSound (SysexReader preset)
{
    static const juce::uint8 editBufferHeader[] = {
        0xF0, 0x04, 0x08, 0x04, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0x01 };
    constexpr size_t headerLength = sizeof (editBufferHeader);

    // This is a local copy of the preset's block, so overwriting its header below leaves the
    // caller's preset unchanged.
    auto block = preset.getSysexBlock();
    // A block shorter than the header sends nothing.
    if (block.getSize() < headerLength)
        return;

    block.copyFrom (editBufferHeader, 0, headerLength);
    sendMidiMessage (juce::MidiMessage (block.getData(), (int) block.getSize()));
}

void PluginAudioProcessor::loadPreset (SysexReader preset, bool send)
{
    std::vector<std::pair<int, float>> applied;
    {
        const juce::ScopedLock sl (soundLock);
        // The whole block is taken first, then every word is set again, so the words match the
        // incoming preset whatever its header holds.
        currentPreset->setSysexBlock (preset.getSysexBlock());

        for (int i = 0; i < SysexReader::numPresetWords; ++i)
        {
            const auto w = preset.getWord (i);
            currentPreset->setWord (i, w);

            const auto* row = parameters.getRowForWord (i);
            if (row == nullptr)
                continue;

            float x;
            // Rows without a whole step size read the word as a fraction of 16383, so 16383 gives
            // 1.0. A step of 64 marks a switch, so any nonzero word is on. Other rows are
            // converted by the parameters manager.
            if (row->stepSizeWhole <= 0)
                x = (float) ((double) w / 16383.0);
            else if (row->stepSizeWhole == 64)
                x = w != 0 ? 1.0f : 0.0f;
            else
                x = parameters.convertTo01 (row->id, (float) w);

            // Each value is stored and also recorded, so the sends below repeat exactly what was
            // stored, in word order.
            storeParameter (row->id, x);
            applied.emplace_back (row->id, x);
        }
    }

    // Sent after the preset is complete, and without holding soundLock.
    if (send)
        for (const auto& [index, x] : applied)
            sendParameter (index, x);

    // The librarian is told after every load, including loads that came from the instrument.
    const juce::ScopedLock hl (hooksLock);
    if (openLibrarian != nullptr)
        openLibrarian->setSelectionNeedsUpdate();
}

bool PluginAudioProcessor::loadPreset (const juce::File& presetFile, bool send)
{
    {
        // The librarian's loaded file is set before the file is checked, so it points at the file
        // even when loading is refused.
        const juce::ScopedLock hl (hooksLock);
        if (openLibrarian != nullptr)
            openLibrarian->setLoadedFile (presetFile);
    }

    // Anything that is not a preset file leaves the sound alone: loading it
    // would turn the user's sound into an empty preset.
    const auto content = PresetFile::read (presetFile);
    if (! content.isOk())
    {
        Alerts::show (PresetFile::refusalTitle, content.reason);
        return false;
    }

    SysexReader record;
    // Only bytes that passed PresetFile's checks reach the model.
    record.fillPresetFromMemory (content.bytes);
    loadPreset (record, send);
    return true;
}

SysexReader PluginAudioProcessor::getCurrentPresetCopy() const
{
    const juce::ScopedLock sl (soundLock);
    // The copy is taken under soundLock, so it never mixes words from two concurrent changes.
    return *currentPreset;
}

juce::String PluginAudioProcessor::getCvMappingDescription (int slot) const
{
    const juce::ScopedLock sl (soundLock);
    // A slot outside 0 to 2 gives an empty string.
    return juce::isPositiveAndBelow (slot, 3) ? cvMappingDescriptions[slot] : juce::String();
}

//==============================================================================
void PluginAudioProcessor::setOpenEditor (EditorHooks* editor)
{
    // Taking hooksLock means the pointer can only change while no MIDI-thread call holds the old
    // page.
    const juce::ScopedLock hl (hooksLock);
    openEditor = editor;
}

void PluginAudioProcessor::setOpenLibrarian (LibrarianHooks* librarian)
{
    const juce::ScopedLock hl (hooksLock);
    openLibrarian = librarian;
}

void PluginAudioProcessor::callOnMessageThread (std::function<void (PluginAudioProcessor&)> f)
{
    juce::WeakReference<PluginAudioProcessor> weakThis (this);
    // The weak reference makes the posted work do nothing if the model has been destroyed before
    // the message thread runs it.
    juce::MessageManager::callAsync ([weakThis, f = std::move (f)]
    {
        if (auto* model = weakThis.get())
            f (*model);
    });
}

//==============================================================================
void PluginAudioProcessor::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    {
        // The librarian sees every incoming message, SysEx included, before the model handles it.
        const juce::ScopedLock hl (hooksLock);
        if (openLibrarian != nullptr)
            openLibrarian->handleIncomingMidiMessage (message);
    }

    incomingActivity.signal();

    if (message.isSysEx())
    {
        handleSysex (message);
    }
    else if (message.isProgramChange())
    {
        const int n = message.getProgramChangeNumber();
        // Only program numbers 0 to 15 request a preset; all others are ignored.
        if (n >= 0 && n <= 15)
        {
            // Posted, not locked: taking the message-manager lock here would
            // deadlock against the message thread closing this input.
            callOnMessageThread ([n] (PluginAudioProcessor& model)
            {
                // The request and the librarian row update run together on the message thread, in
                // that order.
                model.requestPreset (n);
                const juce::ScopedLock hl (model.hooksLock);
                if (model.openLibrarian != nullptr)
                    model.openLibrarian->setRowActive (n);
            });
        }
    }
    else if (message.isController())
    {
        // Control changes are matched against the parameter table; values received from the
        // instrument are never sent back to it.
        handleControlChange (message.getControllerNumber(), message.getControllerValue());
    }
}

void PluginAudioProcessor::handleControlChange (int controller, int value)
{
    for (int i = 0; i < parameters.getNumParameters(); ++i)
    {
        const auto* row = parameters.getRow (i);
        // The first row whose MSB controller matches takes the value. Other rows sharing that
        // controller, and any LSB byte, are not used.
        if (! row->hasControllerMsb || row->controllerMsb != controller)
            continue;

        const float x = row->stepSizeLeading > 0 ? parameters.convertTo01 (row->id, (float) value / row->stepSize)
                                        : (float) ((double) value / 127.0);
        // The value is applied with send false, so the instrument's own change is not echoed back
        // to it.
        applyParameter (row->id, x, false);
        return;
    }
}

void PluginAudioProcessor::handleSysex (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    // Messages under six raw bytes are dropped before any payload byte is read.
    if (size < 6)
        return;

    // Another maker's device may send the same lengths and command bytes.
    if (! InputChecks::isInstrumentSysex (message))
        return;

    const auto* data = sysexData (message);
    // data starts after F0, so data[2] is raw byte 3 and data[4] is raw byte 5.
    const int command = data[2];

    // A full-size command 04 with a zero fifth byte is loaded as the current sound, without
    // sending it back.
    if (command == 0x04 && data[4] == 0x00 && size == SysexReader::presetBlockSize)
    {
        SysexReader record;
        record.fillPresetFromSysex (message);
        loadPreset (record, false);

        const juce::ScopedLock hl (hooksLock);
        if (openLibrarian != nullptr)
            openLibrarian->setSelectionNeedsUpdate();
    }
    else if (command == 0x05 && size == SysexReader::presetBlockSize)
    {
        handleStoredPresetDump (message);
    }
    else if (command == 0x07 && data[4] == 0x00)
    {
        handleGlobalSettingsDump (message);
    }
    else if (command == 0x22 && data[4] == 0x00 && size >= 24)
    {
        {
            const juce::ScopedLock sl (soundLock);
            // The message must be at least 24 raw bytes: data[22] is raw byte 23, the last of the
            // three SysEx ids read here.
            const int indices[] = { 16, 18, 22 };
            for (int k = 0; k < 3; ++k)
            {
                const auto* row = parameters.getRowForSysexId (data[indices[k]]);
                // An id that matches no row is shown as "Default".
                cvMappingDescriptions[k] = row != nullptr ? row->description : juce::String ("Default");
            }
        }

        const juce::ScopedLock hl (hooksLock);
        if (openEditor != nullptr)
            openEditor->startPreferencesRefresh();
    }
    else if (command == 0x23 && data[4] == 0x00 && size >= 7)
    {
        // The setting holds 1 when the byte is nonzero and an empty string otherwise.
        properties->setValue ("RELEASE_MODE", data[5] != 0 ? juce::var (1) : juce::var (""));

        // The editor is told on the message thread, not from the MIDI thread.
        callOnMessageThread ([] (PluginAudioProcessor& model)
        {
            const juce::ScopedLock hl (model.hooksLock);
            if (model.openEditor != nullptr)
                model.openEditor->releaseModeChanged();
        });
    }
}

void PluginAudioProcessor::handleStoredPresetDump (const juce::MidiMessage& message)
{
    // A byte above 7F is no slot number: nothing past the bank's 128 slots
    // is written or shown.
    const int slot = sysexData (message)[4];
    // The slot is a whole byte, 0 to 255; only 0 to 127 pass.
    if (slot > 127)
        return;

    SysexReader record;
    record.fillPresetFromSysex (message);

    {
        const juce::ScopedLock hl (hooksLock);
        if (openLibrarian == nullptr)
            return;   // nobody shows the bank: the preset is dropped

        auto files = openLibrarian->getSlotFiles();
        // Example: slot 7 becomes "007.syx".
        const auto slotFileName = juce::String (slot).paddedLeft ('0', 3) + ".syx";
        juce::File target;

        // An existing file at the librarian's slot is written in place. Otherwise the file goes
        // into the bank folder under the padded slot name.
        if (juce::isPositiveAndBelow (slot, files.size()) && files[slot].existsAsFile())
        {
            target = files[slot];
        }
        else
        {
            if (files.isEmpty())
            {
                // A librarian with no slot list receives 128 default paths, 000.syx to 127.syx, in
                // the bank folder.
                for (int i = 0; i < 128; ++i)
                    files.add (bankFolder.getChildFile (juce::String (i).paddedLeft ('0', 3) + ".syx"));
                openLibrarian->setSlotFiles (files);
            }
            target = bankFolder.getChildFile (slotFileName);
        }

        // Written by the librarian's slot writer behind any bank that came
        // before it, so an older bank never lands over it and this thread
        // never waits for the disk. The sound comes from the message itself.
        openLibrarian->writeStoredPreset (target, record);
        // With a filled slot list, the loaded file is the list's entry for the slot, and the new
        // file is the target.
        openLibrarian->setLoadedFile (juce::isPositiveAndBelow (slot, files.size()) ? files[slot] : target);
    }

    loadPreset (record, false);   // raises the librarian's selection flag

    callOnMessageThread ([slot] (PluginAudioProcessor& model)
    {
        const juce::ScopedLock hl (model.hooksLock);
        if (model.openLibrarian != nullptr)
            model.openLibrarian->setRowActive (slot);
    });
}

void PluginAudioProcessor::handleGlobalSettingsDump (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();

    // Only a 183-byte dump is decoded. Any other size is recorded as an invalid firmware text, but
    // the hardware still counts as connected.
    if (size == 183)
    {
        SysexReader record;
        record.fillGlobalsFromSysex (message);

        const auto& keys = PreferenceTable::getGlobalSettingKeys();
        auto key = keys.begin();

        // Words 0 to 28 are walked together with the key list. This needs the keys ordered by
        // word: a key whose word is lower than an earlier key's stops every later key from being
        // written.
        for (int i = 0; i <= 28; ++i)
        {
            for (; key != keys.end() && key->word == i; ++key)
                properties->setValue (key->name, (int) record.getGlobalWord (i));

            if (i == 23)
            {
                // Words 23, 24 and 25 are joined with dots, so 1, 4 and 2 give "1.4.2".
                properties->setValue ("FirmwareVersion", juce::String (record.getGlobalWord (23)) + "."
                                                            + juce::String (record.getGlobalWord (24)) + "."
                                                            + juce::String (record.getGlobalWord (25)));
                properties->setValue ("HardwareIsConnected", true);
            }
        }
    }
    else
    {
        // Example: a 100-byte dump stores "Invalid sysex: 100".
        properties->setValue ("FirmwareVersion", "Invalid sysex: " + juce::String (size));
        properties->setValue ("HardwareIsConnected", true);
    }

    // Written by the message thread: this thread must not wait for the disk.
    saveSettingsSoon();

    const juce::ScopedLock hl (hooksLock);
    if (openEditor != nullptr)
        openEditor->startPreferencesRefresh();
}

//==============================================================================
juce::StringArray PluginAudioProcessor::numberDuplicateNames (juce::StringArray names)
{
    // Every later copy of a name is numbered from #2. A, B, A, A gives A, B, A #2, A #3, so port
    // names can be found by indexOf without ambiguity.
    for (int p = 0; p < names.size(); ++p)
    {
        const auto n = names[p];
        int k = 0;
        for (int q = p + 1; q < names.size(); ++q)
            if (names[q] == n)
                names.set (q, n + " #" + juce::String ((++k) + 1));
    }
    return names;
}

void PluginAudioProcessor::rescanMidiPorts()
{
    // The numbered names are what openMidiIn and openMidiOut look up, so their positions must
    // match the device lists' order.
    midiInputNames = numberDuplicateNames (MidiDevices::getInputNames());
    midiOutputNames = numberDuplicateNames (MidiDevices::getOutputNames());
}

void PluginAudioProcessor::reportPortFailure (const juce::String& text)
{
    {
        const juce::ScopedLock hl (hooksLock);
        // Failures are reported only while an editor is open.
        if (openEditor == nullptr)
            return;
    }

    // A missing MidiPortWarnings key shows the warning; only a stored false suppresses it.
    if (properties->containsKey ("MidiPortWarnings") && ! properties->getBoolValue ("MidiPortWarnings"))
        return;

    Alerts::show ("Error", text);
}

void PluginAudioProcessor::connectIfBankOutOfSync (bool connectAfterwards)
{
    if (! connectAfterwards)
        return;

    const juce::ScopedLock hl (hooksLock);
    if (openLibrarian != nullptr && ! openLibrarian->isBankInSync())
        openLibrarian->connectToHardware();
}

bool PluginAudioProcessor::openMidiIn (const juce::String& name, bool connectAfterwards)
{
    // Destroying the port waits for a running callback to finish; nothing on
    // the MIDI thread waits for the message thread, so this cannot hang.
    midiInput.reset();

    // The old input is already closed, so a failed open leaves no input at all.
    const int index = midiInputNames.indexOf (name);
    if (index >= 0)
        midiInput = MidiDevices::openInput (index, *this);

    if (midiInput == nullptr)
    {
        reportPortFailure ("Could not open MIDI input '" + name + "'");
        return false;
    }

    midiInput->start();
    // A newly opened input is running, so any pause from the host no longer applies.
    inputPausedByHost = false;
    properties->setValue ("DefaultMidiInput", name);
    // Saved at once: port changes happen on the message thread, which may wait for the disk.
    properties->saveIfNeeded();
    connectIfBankOutOfSync (connectAfterwards);
    return true;
}

bool PluginAudioProcessor::openMidiOut (const juce::String& name, bool connectAfterwards)
{
    const int index = midiOutputNames.indexOf (name);
    std::shared_ptr<MidiOutputPort> opened;
    if (index >= 0)
        opened = MidiDevices::openOutput (index);

    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        // The new port, or none when the open failed, replaces the old one under the lock, so
        // senders see one port or the other.
        std::swap (midiOutput, opened);
    }
    opened.reset();   // the previous output closes outside the lock

    // A failed open leaves no output open, and openOutputName keeps the last name that did open.
    if (! isOutputOpen())
    {
        reportPortFailure ("Could not open MIDI output '" + name + "'");
        return false;
    }

    properties->setValue ("DefaultMidiOutput", name);
    properties->saveIfNeeded();
    openOutputName = name;
    // Asking the librarian to connect happens only after a successful open and only when the
    // caller asked for it.
    connectIfBankOutOfSync (connectAfterwards);
    return true;
}

bool PluginAudioProcessor::isOutputOpen() const
{
    // Read under the same spin lock that openMidiOut swaps under.
    const juce::SpinLock::ScopedLockType sl (outputLock);
    return midiOutput != nullptr;
}

juce::String PluginAudioProcessor::getOpenOutputName() const
{
    // This is the name from the last successful openMidiOut, whether or not that output is still
    // open.
    return openOutputName;
}
