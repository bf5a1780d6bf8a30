// Writes the fuzz targets' first inputs and their dictionaries: the shapes of
// the messages the editor, the instrument, the port handler and a plug-in
// host exchange, built here byte by byte (no code of the model's).
//
//   SorvantaFuzzSeeds <folder>
//
// makes <folder>/<target>/ for each target, filled with seed files, and
// <folder>/<target>.dict where a dictionary helps.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    namespace fs = std::filesystem;

    // Words in one preset: packed three bytes each they fill 348 bytes, so a header of 32, these
    // and the closing F7 make the 381-byte preset messages.
    constexpr int presetWords = 116;
    // Words in a global dump: 150 packed bytes, which with the header and F7 give 183 bytes.
    constexpr int globalWords = 50;
    // Rows in a bank: bankDump gives each row 348 packed bytes and 16 zeros, so 32 + 128 × 364 + 1
    // = 46,625 bytes.
    constexpr int bankSlots = 128;

    // The left operand is taken by value and appended to, so neither argument changes and calls
    // chain as a + b + c. Each `m = m + …` in a loop copies the whole buffer again.
    Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // Copies the characters only, with no terminating zero; callers that need a zero after a name
    // append Bytes { 0 } themselves.
    Bytes textBytes (const std::string& s)    { return Bytes (s.begin(), s.end()); }

    // A count of zero or less gives an empty string.
    std::string repeated (const std::string& s, int times)
    {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += s;
        return out;
    }

    /** Three bytes per word: 40 plus the top four bits, then two 6-bit groups. */
    Bytes packed (const std::vector<std::uint16_t>& words)
    {
        // Each 16-bit word w becomes 0x40 | (w >> 12), then bits 6–11, then bits 0–5. For w =
        // 0xABCD that is 4A 2F 0D. The first byte stays in 0x40..0x4F and the other two stay below
        // 0x40, so no packed byte reaches 0x80 and none can be read as a status byte.
        Bytes out;
        for (auto w : words)
        {
            out.push_back ((std::uint8_t) (0x40 | (w >> 12)));
            out.push_back ((std::uint8_t) ((w >> 6) & 0x3F));
            out.push_back ((std::uint8_t) (w & 0x3F));
        }
        return out;
    }

    /** The 32-byte header of a preset file, with the command and the two
        bytes after it as given. */
    Bytes header (std::uint8_t command, std::uint8_t byte4, std::uint8_t byte5)
    {
        // Every byte not set here stays zero. Bytes 3–5 come from the caller; the others are fixed
        // and shared by every message built here.
        Bytes h (32, 0);
        h[0] = 0xF0; h[1] = 0x04; h[2] = 0x08;
        h[3] = command; h[4] = byte4; h[5] = byte5;
        h[14] = 0x60;
        h[31] = 0x01;
        return h;
    }

    // Fills for the preset words: all zeros, all ones, a climbing series, or a series with a name
    // and category written in.
    enum class Pattern { zero, full, rising, named };

    std::vector<std::uint16_t> presetWordsOf (Pattern pattern)
    {
        // Starts from zeros, so Pattern::zero needs no further work in the switch.
        std::vector<std::uint16_t> w (presetWords, 0);
        for (int i = 0; i < presetWords; ++i)
        {
            switch (pattern)
            {
                case Pattern::zero:   break;
                case Pattern::full:   w[(size_t) i] = 0xFFFF; break;
                // The largest value written is 114 × 571 = 65,094, so the series stays inside 16
                // bits. Word 115 is overwritten by the checksum below.
                case Pattern::rising: w[(size_t) i] = (std::uint16_t) (i * 571); break;
                // The values stay below 16384, so the first packed byte of each of these words is
                // 0x40 to 0x43.
                case Pattern::named:  w[(size_t) i] = (std::uint16_t) (i * 97 % 16384); break;
            }
        }

        if (pattern == Pattern::named)
        {
            // Words 1 to 16 hold one character each. "Brass Pad" has 9 characters, so words 10 to
            // 16 are set to zero.
            const std::string name ("Brass Pad");
            for (size_t i = 0; i < 16; ++i)
                w[1 + i] = i < name.size() ? (std::uint16_t) name[i] : 0;
            w[17] = 5;   // category
        }

        // The sum of the first 115 words wraps at 65536. The last word is chosen so the sum of all
        // 116 words is a multiple of 65536. For Pattern::full the sum is 115 × 0xFFFF ≡ 65421 and
        // the last word is 115. For Pattern::zero, 0x10000 − 0 truncates to 0.
        std::uint16_t sum = 0;
        for (int i = 0; i < presetWords - 1; ++i)
            sum = (std::uint16_t) (sum + w[(size_t) i]);
        w[presetWords - 1] = (std::uint16_t) (0x10000 - sum);
        return w;
    }

    /** 381 bytes: a preset file (command 04, 01), an edit-buffer dump (04,
        00), a stored-preset dump (05, slot). */
    Bytes presetMessage (std::uint8_t command, std::uint8_t byte4, std::uint8_t byte5, Pattern pattern)
    {
        // 32 + 348 + 1 bytes, for whichever pattern is chosen.
        return header (command, byte4, byte5) + packed (presetWordsOf (pattern)) + Bytes { 0xF7 };
    }

    /** 183 bytes: 50 words from byte 32. */
    Bytes globalDump (std::uint8_t byte4, std::uint16_t firmwareMinor)
    {
        // Small repeating values (0 to 6). Words 23–25 are then set explicitly, with the firmware
        // value from the caller in word 24.
        std::vector<std::uint16_t> w (globalWords);
        for (int i = 0; i < globalWords; ++i)
            w[(size_t) i] = (std::uint16_t) (i % 7);
        w[23] = 3; w[24] = firmwareMinor; w[25] = 4;
        // Command 07 with byte 5 left zero: 32 + 150 + 1 = 183 bytes.
        auto m = header (0x07, byte4, 0) + packed (w) + Bytes { 0xF7 };
        return m;
    }

    /** 46,625 bytes: the 32-byte header with command 01, then for every slot
        its 348 preset bytes and 16 unused ones, then F7. */
    Bytes bankDump (std::uint8_t byte5)
    {
        // Command 01 and byte 4 set to 01; byte 5 comes from the caller.
        auto m = header (0x01, 0x01, byte5);
        for (int slot = 0; slot < bankSlots; ++slot)
        {
            // Even rows take the climbing pattern and odd rows the named one. Each row ends with
            // 16 zero bytes before the next begins.
            m = m + packed (presetWordsOf (slot % 2 == 0 ? Pattern::rising : Pattern::named));
            m.resize (m.size() + 16, 0);
        }
        m.push_back (0xF7);
        return m;
    }

    // A fixed 25-byte reply with command 22. Only the three bytes noted below and the framing
    // bytes are non-zero.
    Bytes cvMappingReply()
    {
        Bytes m (25, 0);
        m[0] = 0xF0; m[1] = 0x04; m[2] = 0x08; m[3] = 0x22; m[4] = 0x00;
        m[17] = 17; m[19] = 1; m[23] = 44;   // the parameters' SysexIDs
        m[24] = 0xF7;
        return m;
    }

    // The channel is ORed into the low nibble, so callers keep it in 0..15 and the controller and
    // value in 0..127.
    Bytes controlChange (int channel, int controller, int value)
    {
        return { (std::uint8_t) (0xB0 | channel), (std::uint8_t) controller, (std::uint8_t) value };
    }

    // Two bytes; the channel is kept in 0..15 just as for controlChange.
    Bytes programChange (int channel, int program)
    {
        return { (std::uint8_t) (0xC0 | channel), (std::uint8_t) program };
    }

    //==============================================================================
    struct Writer
    {
        // Each target gets a fresh Writer with its count at zero, so files are numbered seed-000,
        // seed-001 and so on within each folder. Past 999 the names simply grow longer.
        fs::path folder;
        int count = 0;

        // Opened in binary mode so the bytes land unchanged. A file of the same name from an
        // earlier run is overwritten.
        void add (const Bytes& bytes)
        {
            char name[32];
            std::snprintf (name, sizeof (name), "seed-%03d", count++);
            std::ofstream out (folder / name, std::ios::binary);
            out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        }
    };

    // create_directories does nothing if the folder exists already, and throws
    // std::filesystem::filesystem_error if it cannot be made.
    Writer folderFor (const fs::path& root, const char* target)
    {
        fs::create_directories (root / target);
        return { root / target };
    }

    // One quoted entry per line. Printable ASCII is written as is; quotes, backslashes and all
    // other bytes become \xHH, so { 0xF0, 0x04, 0x08 } is written as "\xF0\x04\x08".
    void writeDictionary (const fs::path& file, const std::vector<Bytes>& entries)
    {
        std::ofstream out (file);
        for (const auto& entry : entries)
        {
            out << '"';
            for (auto b : entry)
            {
                char escaped[8];
                if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
                    out << (char) b;
                else
                {
                    std::snprintf (escaped, sizeof (escaped), "\\x%02X", b);
                    out << escaped;
                }
            }
            out << "\"\n";
        }
    }

    //==============================================================================
    void presetStateSeeds (const fs::path& root)
    {
        // Preset files in all four patterns, an edit-buffer dump, a stored-preset dump and two
        // global dumps. Then broken shapes: one cut short, one with wrong framing, and two of the
        // right length made entirely of F0 or F7.
        auto w = folderFor (root, "preset-state");
        for (auto pattern : { Pattern::zero, Pattern::full, Pattern::rising, Pattern::named })
            w.add (presetMessage (0x04, 0x01, 0x00, pattern));
        w.add (presetMessage (0x04, 0x00, 0x00, Pattern::named));
        w.add (presetMessage (0x05, 0x07, 0x00, Pattern::rising));
        w.add (globalDump (0x00, 2));
        w.add (globalDump (0x02, 9));

        auto cut = presetMessage (0x04, 0x01, 0x00, Pattern::named);
        // 200 bytes ends inside the packed words (bytes 32 to 379), so the seed has no closing F7.
        cut.resize (200);
        w.add (cut);

        auto unframed = presetMessage (0x04, 0x01, 0x00, Pattern::rising);
        // Byte 1 no longer matches the header's 04, and index 380 (the closing F7 of a 381-byte
        // message) is cleared.
        unframed[1] = 0x41;
        unframed[380] = 0x00;
        w.add (unframed);

        // The same length as a preset message, but every byte is a start or an end byte.
        w.add (Bytes (381, 0xF0));
        w.add (Bytes (381, 0xF7));
    }

    void midiDispatchSeeds (const fs::path& root)
    {
        // Everything the instrument may send, one kind per seed: dumps, replies, a whole bank,
        // foreign messages, channel messages, and one session of several messages back to back.
        auto w = folderFor (root, "midi-dispatch");
        w.add (presetMessage (0x04, 0x00, 0x00, Pattern::named));    // edit-buffer dump
        w.add (presetMessage (0x04, 0x00, 0x00, Pattern::full));
        // The first and last of the 128 rows and two in between, carried in byte 4.
        for (int slot : { 0, 5, 15, 127 })
            w.add (presetMessage (0x05, (std::uint8_t) slot, 0x00, Pattern::rising));   // stored-preset dump
        w.add (globalDump (0x00, 2));
        // A 183-byte dump directly followed by a 6-byte message with the same command, so both
        // lengths arrive in one input.
        w.add (globalDump (0x00, 0) + Bytes { 0xF0, 0x04, 0x08, 0x07, 0x00, 0xF7 });   // and one of another size
        w.add (cvMappingReply());
        w.add ({ 0xF0, 0x04, 0x08, 0x23, 0x00, 0x01, 0xF7 });           // release mode on
        w.add ({ 0xF0, 0x04, 0x08, 0x23, 0x00, 0x00, 0xF7 });           // and off
        w.add ({ 0xF0, 0x04, 0x08, 0x05, 0x00, 0x05, 0xF7 });           // store acknowledge
        w.add (bankDump (0x00));

        // Another maker's messages of the same lengths.
        auto foreign = presetMessage (0x04, 0x00, 0x00, Pattern::named);
        foreign[1] = 0x41; foreign[2] = 0x10;
        w.add (foreign);
        auto foreignGlobals = globalDump (0x00, 1);
        foreignGlobals[1] = 0x41;
        w.add (foreignGlobals);

        // All 128 controllers on channel 0 in one seed, with values spread by (cc × 37) % 128;
        // controller 3, for example, gets 111.
        Bytes controllers;
        for (int cc = 0; cc < 128; ++cc)
            controllers = controllers + controlChange (0, cc, (cc * 37) % 128);
        w.add (controllers);

        // Programs 0 to 19 on channel p % 16, so channels 0 to 3 each receive two.
        Bytes programs;
        for (int p = 0; p < 20; ++p)
            programs = programs + programChange (p % 16, p);
        w.add (programs);

        // Standard MIDI channel and system messages in one run: note on and off, pitch bend,
        // clock, active sensing, channel pressure and song position.
        w.add ({ 0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00, 0xE0, 0x00, 0x40, 0xF8, 0xFE, 0xD0, 0x20, 0xF2, 0x10, 0x20 });

        // A session: the instrument answers the editor's requests in turn.
        w.add (globalDump (0x00, 2) + presetMessage (0x04, 0x00, 0x00, Pattern::named) + programChange (0, 3)
               + presetMessage (0x05, 0x03, 0x00, Pattern::rising) + controlChange (0, 19, 100)
               + controlChange (0, 51, 3) + cvMappingReply() + Bytes { 0xF0, 0x04, 0x08, 0x23, 0x00, 0x01, 0xF7 });

        // The sysex header prefixes for each command this file builds, the closing byte, and the
        // packed forms of 0x0FFF and 0xFFFF, which bound the first byte of a packed word.
        writeDictionary (root / "midi-dispatch.dict", {
            { 0xF0, 0x04, 0x08 }, { 0xF0, 0x04, 0x08, 0x04, 0x00 }, { 0xF0, 0x04, 0x08, 0x05 },
            { 0xF0, 0x04, 0x08, 0x07, 0x00 }, { 0xF0, 0x04, 0x08, 0x22, 0x00 }, { 0xF0, 0x04, 0x08, 0x23, 0x00 },
            { 0xF0, 0x04, 0x08, 0x01 }, { 0xF7 }, { 0x40, 0x3F, 0x3F }, { 0x4F, 0x3F, 0x3F } });
    }

    void pipeBlockSeeds (const fs::path& root)
    {
        // Each seed is one block whose first byte gives its kind: 0 for a text command, 1 and 2
        // for MIDI bytes, and 3 as an extra kind that is also tried.
        auto w = folderFor (root, "pipe-blocks");
        const auto text = [] (const std::string& s) { return Bytes { 0x00 } + textBytes (s); };

        // Known commands, a port name that matches no checking port, and an empty port name.
        for (const char* command : { "quit", "openMidiOut::Fuzz Out", "openMidiIn::Fuzz In", "openMidiOut::Nowhere",
                                     "openMidiIn::", "reloadProperties", "reloadPropertiesNow",
                                     "MidiPortHandlerApplication : activeSense" })
            w.add (text (command));

        // Port names whose bytes are not UTF-8, next to one that is well-formed, with multi-byte
        // characters.
        w.add (text ("openMidiOut::") + Bytes { 0xC0, 0x41 } + textBytes (" Synth Out"));   // overlong, not UTF-8
        w.add (text ("openMidiOut::") + Bytes { 0xC0, 0x80 });
        w.add (text ("openMidiIn::Fuzz ") + Bytes { 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x8E, 0xB9 });   // well-formed

        // The same six messages, one of them cut short, are tried under both kinds 1 and 2.
        for (std::uint8_t type : { 0x01, 0x02 })
        {
            w.add (Bytes { type, 0x90, 0x3C, 0x64 });
            w.add (Bytes { type, 0xB0, 0x07, 0x7F });
            w.add (Bytes { type, 0xC0, 0x05 });
            w.add (Bytes { type, 0xC0 });                 // cut short
            w.add (Bytes { type, 0xF8 });
            w.add (Bytes { type, 0xF0, 0x04, 0x08, 0x1D, 0xF7 });
        }

        // Whole sysex messages as single blocks, of each length the dispatch seeds use.
        w.add (Bytes { 0x01 } + presetMessage (0x04, 0x00, 0x00, Pattern::named));
        w.add (Bytes { 0x01 } + presetMessage (0x05, 0x09, 0x00, Pattern::rising));
        w.add (Bytes { 0x01 } + globalDump (0x00, 2));
        w.add (Bytes { 0x01 } + cvMappingReply());
        w.add (Bytes { 0x01, 0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00 });   // two messages in one block
        // A kind-3 block with one byte, and a text block with no text at all.
        w.add (Bytes { 0x03, 0x00 });
        w.add (Bytes { 0x00 });

        // Command prefixes and port names for the text blocks, MIDI framing bytes, and UTF-8 byte
        // shapes for the names.
        writeDictionary (root / "pipe-blocks.dict", {
            textBytes ("openMidiOut::"), textBytes ("openMidiIn::"), textBytes ("reloadProperties"),
            textBytes ("quit"), textBytes ("Fuzz Out"), textBytes ("Fuzz In"),
            { 0xF0, 0x04, 0x08 }, { 0xF7 }, { 0xC0, 0x80 }, { 0xF4, 0x8F, 0xBF, 0xBF } });
    }

    void hostParameterSeeds (const fs::path& root)
    {
        // The step layout HostParameterFuzzer reads: an operation byte, a 16-bit little-endian
        // index, then a float's 32 bits, also little-endian.
        auto w = folderFor (root, "host-parameters");
        // The target takes each index modulo its number of parameters, so indices past the last
        // wrap back to the first.
        constexpr int indices = 48;   // every parameter, and a few that wrap round

        // Values at and around 0 and 1, outside that range, at the limits of float, denormals,
        // infinities and NaNs of both signs.
        const float edges[] = {
            0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 1.0f / 3.0f, std::nextafter (1.0f, 2.0f), std::nextafter (0.0f, -1.0f),
            -0.01f, 1.01f, 1.5f, 2.0f, -1.0f, 1e10f, -1e10f, FLT_MAX, -FLT_MAX, FLT_MIN,
            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN() };

        // Copies the float's bits with memcpy and stores them low byte first, giving 7 bytes in
        // all.
        const auto step = [] (std::uint8_t operation, int index, float value)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return Bytes { operation, (std::uint8_t) index, (std::uint8_t) (index >> 8),
                           (std::uint8_t) bits, (std::uint8_t) (bits >> 8), (std::uint8_t) (bits >> 16), (std::uint8_t) (bits >> 24) };
        };

        for (float edge : edges)
        {
            Bytes steps;
            for (int i = 0; i < indices; ++i)
                steps = steps + step (0, i, edge) + step (2 + 4 * 16, i, edge) + step (1, i, edge) + step (2, i, edge);
            w.add (steps);
        }

        // Texts read back as values: numbers, words that are no number, the
        // entries of list parameters.
        const char* texts[] = { "0.5", "1", "0", "-1", "2", "1e10", "-1e10", "nan", "NaN", "inf", "-inf", "infinity",
                                "", " ", "abc", "0x10", "1e-45", "Square", " On ", "Off", "Sample & Hold", "1/64T",
                                "4 Bars", "multi-trigger" };
        // Operation 3 takes (first float byte % 32) bytes after the step as text. Each text here
        // is at most 13 bytes, so writing its length into s[3] keeps it whole; the empty text
        // gives a length of 0 and adds no bytes.
        for (const char* t : texts)
        {
            Bytes steps;
            const auto length = std::strlen (t);
            for (int i = 0; i < indices; ++i)
            {
                auto s = step (3, i, 0.0f);
                s[3] = (std::uint8_t) length;
                steps = steps + s + textBytes (t);
            }
            w.add (steps);
        }

        // Words likely to appear in parameter texts, and raw float bit patterns in the
        // little-endian order the step reads.
        writeDictionary (root / "host-parameters.dict", {
            textBytes ("nan"), textBytes ("inf"), textBytes ("e38"), textBytes ("Off"), textBytes ("On"),
            { 0x00, 0x00, 0xC0, 0x7F }, { 0x00, 0x00, 0x80, 0x7F }, { 0xF9, 0x02, 0x15, 0x50 }, { 0x00, 0x00, 0x80, 0x3F } });
    }

    void categoryFileSeeds (const fs::path& root)
    {
        // Category files: well-formed ones, and then entities, unusual XML syntax, encodings, a
        // file cut short and deep nesting.
        auto w = folderFor (root, "category-file");

        // The file's shape: numbered tags, one attribute Name each.
        const auto document = [] (int count, const std::string& prefix, const std::string& lineEnd)
        {
            // The prefix goes before the declaration, so a byte-order mark can be tested. Tags are
            // numbered from 1 to count, and each gets one Name attribute.
            std::string text = prefix + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lineEnd + lineEnd + "<CATEGORY>" + lineEnd;
            for (int i = 1; i <= count; ++i)
                text += "  <" + std::to_string (i) + " Name=\"Category " + std::to_string (i) + "\"/>" + lineEnd;
            return textBytes (text + "</CATEGORY>" + lineEnd);
        };

        // 32 tags with CRLF line ends, 3 with LF, and 2 after a UTF-8 byte-order mark.
        w.add (document (32, "", "\r\n"));
        w.add (document (3, "", "\n"));
        w.add (document (2, "\xEF\xBB\xBF", "\n"));   // with a byte-order mark
        w.add (textBytes ("<CATEGORY><1 Name=\"Keys &amp; Pads\" Colour=\"red\"/><2 name=\"lower\" Name=\"&lt;Lead&gt;\"></2>"
                          "<Other Name=\"x\"/><3 Name=\"\xC3\xA9t\xC3\xA9\"/></CATEGORY>"));
        w.add (textBytes ("<CATEGORY><1 Name=\"A\xC0\x80\"/></CATEGORY>"));   // an overlong zero
        w.add (textBytes ("<!DOCTYPE CATEGORY><CATEGORY><!-- old --><1 Name='single'/><![CDATA[<2>]]></CATEGORY>"));
        w.add (Bytes { 0xFF, 0xFE, '<', 0, 'C', 0, 'A', 0, 'T', 0, '/', 0, '>', 0 });   // UTF-16
        w.add (textBytes ("<CATEGORY><1 Name=\"unended\""));
        w.add (textBytes ("<!DOCTYPE CATEGORY [<!ENTITY e \"&#60;a>\">]><CATEGORY><1 Name=\"&e;&#xE9;\"/>&e;<?pi?>x</CATEGORY>"));
        // 50,000 opening tags that are never closed, each inside the one before.
        w.add (textBytes ("<CATEGORY>" + repeated ("<1 Name=\"Lead\">", 50000)));   // nested deep

        writeDictionary (root / "category-file.dict", {
            textBytes ("<CATEGORY>"), textBytes ("</CATEGORY>"), textBytes (" Name=\""), textBytes ("<1 "), textBytes ("</1>"),
            textBytes ("/>"), textBytes ("&amp;"), textBytes ("&#"), textBytes ("<?xml version=\"1.0\"?>"),
            textBytes ("<!DOCTYPE"), textBytes ("<![CDATA["), textBytes ("<!ENTITY"), textBytes ("&#x"), textBytes ("<?"),
            textBytes ("?>"), textBytes ("<!--"), textBytes ("-->"), { 0xEF, 0xBB, 0xBF }, { 0xC0, 0x80 } });
    }

    void settingsFileSeeds (const fs::path& root)
    {
        // Settings files in the XML form, the binary form and the compressed binary form, together
        // with entity tricks and sizes near the limits.
        auto w = folderFor (root, "settings-file");

        // As JUCE writes it: one VALUE per setting, a value that is XML as an element.
        const auto document = [] (const std::string& documentType, const std::string& values)
        {
            return textBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + documentType + "\n<PROPERTIES>\n" + values
                              + "</PROPERTIES>\n");
        };
        const auto value = [] (const std::string& name, const std::string& val)
        {
            return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
        };

        // A plain file of string and number settings, with a Name value that uses every kind of
        // entity and character reference.
        w.add (document ("", value ("KnobBehavior", "Vertical") + value ("MIDI_CH_IN", "3") + value ("TooltipsActive", "1")
                             + value ("DefaultMidiOutput", "Sorvanta Simulator") + value ("PresetSelectorFolder", "/home/u/Hardware bank")
                             + value ("Name", "&lt;Lead &amp; &quot;Pad&quot;&gt; &#xE9;&#233;")));
        w.add (document ("", "  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"x\"/></DEVICESETUP></VALUE>\n"));
        // An entity that refers to itself, then a document type that names an external file in
        // place of an internal subset.
        w.add (document ("<!DOCTYPE PROPERTIES [<!ENTITY x \"a&x;\">]>", value ("KnobBehavior", "&x;")));
        w.add (document ("<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">", value ("KnobBehavior", "&x;")));
        // Each level repeats the one before eight times: a is 8 characters, b 64, c 512 and d
        // 4096, so the value's eight references to d expand to 32,768 characters. A parameter
        // entity is declared and used as well.
        w.add (document ("<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">"
                         "<!ENTITY % p \"x\"> %p;]>", value ("KnobBehavior", "&d;&d;&d;&d;&d;&d;&d;&d;")));
        // An entity whose text refers to an entity that is never declared.
        w.add (document ("<!DOCTYPE PROPERTIES [<!ENTITY e \"xx;&a;\">]>", value ("KnobBehavior", "&e;")));
        w.add (textBytes ("<PROPERTIES><VALUE name=\"x\">&#x4"));   // a reference cut short by the end
        w.add (textBytes ("<PROPERTIES><VALUE name=\"KnobBehavior\">" + repeated ("<a>", 50000)));   // nested deep

        // JUCE's binary form: "PROP", a count, then zero-ended names and values.
        Bytes binary = textBytes ("PROP") + Bytes { 2, 0, 0, 0 };
        for (const char* s : { "KnobBehavior", "Vertical", "Name", "<a><b/></a>" })
            binary = binary + textBytes (s) + Bytes { 0 };
        w.add (binary);
        // A count of 1, with a value that is XML cut off partway through a character reference.
        w.add (textBytes ("PROP") + Bytes { 1, 0, 0, 0 } + textBytes ("x") + Bytes { 0 } + textBytes ("<a>&#x4") + Bytes { 0 });

        // The compressed binary form: "CPRP", then the same as a zlib stream.
        w.add (Bytes { 0x43, 0x50, 0x52, 0x50, 0x78, 0xDA, 0x63, 0x62, 0x60, 0x60, 0xF0, 0xCE, 0xCB, 0x4F, 0x72, 0x4A, 0xCD, 0x48,
                       0x2C, 0xCB, 0xCC, 0x2F, 0x62, 0x08, 0xCA, 0x2F, 0x49, 0x2C, 0xAA, 0x64, 0x70, 0x04, 0x02, 0x06, 0x06, 0x00,
                       0x7E, 0x97, 0x08, 0x42 });

        // Near the bounds: settings with long names alike, a value of XML as
        // deep as may be read (as text), quotes that are written back as
        // six bytes each.
        std::string many;
        // 480 settings whose names are 120 'k's followed by the numbers 1000 to 1479: 124
        // characters each, all different, and alike up to their last four.
        for (int i = 0; i < 480; ++i)
            many += value (std::string (120, 'k') + std::to_string (1000 + i), "1");
        w.add (document ("", many));
        // 255 levels of escaped tags opening and then closing, carried as text inside one value.
        w.add (document ("", value ("Deep", repeated ("&lt;a&gt;", 255) + repeated ("&lt;/a&gt;", 255))));
        // 40,000 double quotes inside a single-quoted attribute; at six bytes each when written
        // back, that is 240,000 bytes.
        w.add (document ("", "  <VALUE name=\"Quotes\" val='" + std::string (40000, '"') + "'/>\n"));

        writeDictionary (root / "settings-file.dict", {
            textBytes ("<PROPERTIES>"), textBytes ("</PROPERTIES>"), textBytes ("<VALUE name=\""), textBytes ("\" val=\""),
            textBytes ("\"/>"), textBytes ("</VALUE>"), textBytes ("<!DOCTYPE PROPERTIES ["), textBytes ("<!ENTITY "),
            textBytes (" SYSTEM "), textBytes ("]>"), textBytes ("&x;"), textBytes ("%x;"), textBytes ("&#x"), textBytes ("&#"),
            textBytes ("&amp;"), textBytes ("<![CDATA["), textBytes ("]]>"), textBytes ("<!--"), textBytes ("-->"),
            textBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), textBytes ("<a>"), textBytes ("</a>"),
            textBytes ("PROP"), textBytes ("CPRP"), { 0xEF, 0xBB, 0xBF } });
    }

    void slotSwapJournalSeeds (const fs::path& root)
    {
        // Journals that swap two slot files: a valid one, the swap reversed, a cut-short one, a
        // missing slot, a name that climbs out of the folder, a slot swapped with itself and a
        // length that runs past the end.
        auto w = folderFor (root, "slot-swap-journal");

        // The journal's shape: a line of its own, two names, then two
        // blocks, each after its length (four bytes, little-endian). The
        // fuzz target's slots 000.syx and 001.syx hold 381 bytes of 11 and
        // of 22.
        const auto text = [] (const std::string& s) { return textBytes (s) + Bytes { 0 }; };
        // Four length bytes, low byte first, then that many copies of fill; block (0, 0) is just
        // four zero bytes.
        const auto block = [] (std::uint32_t size, std::uint8_t fill)
        {
            Bytes b { (std::uint8_t) size, (std::uint8_t) (size >> 8), (std::uint8_t) (size >> 16), (std::uint8_t) (size >> 24) };
            return b + Bytes (size, fill);
        };
        const auto journal = [&] (const std::string& a, const std::string& b, const Bytes& blocks)
        {
            // The zero after the first line and after each name ends that string.
            return text ("sorvanta slot swap 1") + text (a) + text (b) + blocks;
        };

        const auto swap = journal ("000.syx", "001.syx", block (381, 0x11) + block (381, 0x22));
        w.add (swap);
        // Drops the last 10 bytes, so the input ends inside the second block.
        w.add (Bytes (swap.begin(), swap.end() - 10));                                     // cut short
        w.add (journal ("001.syx", "000.syx", block (381, 0x22) + block (381, 0x11)));
        w.add (journal ("000.syx", "002.syx", block (381, 0x11) + block (381, 0x33)));   // a slot that is not there
        w.add (journal ("../000.syx", "001.syx", block (381, 0x11) + block (381, 0x22)));
        w.add (journal ("000.syx", "000.syx", block (381, 0x11) + block (381, 0x11)));
        // An empty first block, then a second length of 0xFFFFFFFF with no data after it.
        w.add (journal ("000.syx", "001.syx", block (0, 0) + Bytes { 0xFF, 0xFF, 0xFF, 0xFF }));   // a length past the end

        // 7D 01 00 00 is 381 written low byte first, the block length the swap seeds use.
        writeDictionary (root / "slot-swap-journal.dict", {
            text ("sorvanta slot swap 1"), text ("000.syx"), text ("001.syx"), text (".."), { 0x7D, 0x01, 0x00, 0x00 } });
    }

    void bankMarksSeeds (const fs::path& root)
    {
        // Files that mark bank rows as changed: a header line, then slot numbers separated by
        // spaces and line ends.
        auto w = folderFor (root, "bank-marks");

        // A line of its own, then three-digit slot numbers and line ends.
        w.add (textBytes ("sorvanta modified slots 1\n023 024 026\n"));
        w.add (textBytes ("sorvanta modified slots 1\n\n"));
        // CRLF line ends and numbers written without leading zeros.
        w.add (textBytes ("sorvanta modified slots 1\r\n0 5 127\r\n"));
        // Numbers at or beyond 128, then a number with four digits, then a header with no line end
        // at all.
        w.add (textBytes ("sorvanta modified slots 1\n128 999\n"));
        w.add (textBytes ("sorvanta modified slots 1\n0000\n"));
        w.add (textBytes ("sorvanta modified slots 1"));

        writeDictionary (root / "bank-marks.dict", {
            textBytes ("sorvanta modified slots 1"), textBytes ("\n"), textBytes ("\r\n"), textBytes ("127"), textBytes (" ") });
    }

    void fileNameSeeds (const fs::path& root)
    {
        // Preset names, plain and with tildes, spaces, dots and copy suffixes, then well-formed
        // multi-byte UTF-8.
        auto w = folderFor (root, "file-names");
        for (const char* name : { "Lead", "Pad 1.2", "~Lead", "~", "~root", "nul .x", "Fat Bass copy 1" })
            w.add (textBytes (name));
        w.add (textBytes ("\xC3\x9C" "bersteuert \xE2\x82\xAC\xF0\x9F\x8E\xB9"));   // well-formed

        // The shapes that are not UTF-8, in the name that was found.
        for (const Bytes& shape : std::vector<Bytes> {
                 { 0xC0, 0x80 }, { 0xC0, 0xAF }, { 0xC1, 0xBF }, { 0xE0, 0x80, 0x80 }, { 0xF0, 0x80, 0x80, 0x80 },
                 { 0x80 }, { 0xBF, 0xBF }, { 0xE2, 0x82 }, { 0xF0, 0x9F, 0x8E }, { 0xED, 0xA0, 0x80 },
                 { 0xF4, 0x90, 0x80, 0x80 }, { 0xF8, 0x88, 0x80, 0x80, 0x80 }, { 0xFE, 0xFF }, { 0xE9 } })
            w.add (textBytes ("Lead") + shape + textBytes (std::string (100, 'A')));

        writeDictionary (root / "file-names.dict", {
            { 0xC0, 0x80 }, { 0xE2, 0x82 }, { 0xED, 0xA0, 0x80 }, { 0xF4, 0x90, 0x80, 0x80 }, { 0xEF, 0xBF, 0xBD },
            { 0xF0, 0x9F, 0x8E, 0xB9 }, { 0x80 }, textBytes ("~"), textBytes (".syx"), textBytes (" copy ") });
    }

    void droppedFileSeeds (const fs::path& root)
    {
        // A flag byte (1: the file lies in a folder of its own), then names
        // separated by zero bytes: the file dropped, its folder, the others.
        const Bytes zero { 0 };
        // namesake replaces illFormed's two bad bytes with two EF BF BD replacement characters, so
        // the two names would coincide if each bad byte were read as a replacement character. The
        // seeds below try both orders.
        const Bytes illFormed = textBytes ("Lead") + Bytes { 0xC0, 0x80 } + textBytes ("AAAA.syx");
        const Bytes namesake = textBytes ("Lead") + Bytes { 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD } + textBytes ("AAAA.syx");
        auto w = folderFor (root, "dropped-files");
        // Names that differ only in trailing spaces, and a name with a trailing space on its own.
        w.add (Bytes { 0 } + textBytes ("Pad.syx ") + zero + textBytes ("Pad.syx"));
        w.add (Bytes { 0 } + textBytes ("Pad.syx") + zero + textBytes ("Pad.syx  "));
        w.add (Bytes { 0 } + textBytes ("Pad.syx "));
        w.add (Bytes { 0 } + illFormed + zero + namesake);
        w.add (Bytes { 0 } + namesake + zero + illFormed);
        w.add (Bytes { 0 } + illFormed);
        w.add (Bytes { 0 } + textBytes (" "));
        w.add (Bytes { 0 } + textBytes ("Good.syx") + zero + textBytes ("Other.syx"));
        // Flag 1, a dropped file and two folder names that differ in the same way as illFormed and
        // namesake.
        w.add (Bytes { 1 } + textBytes ("x.syx") + zero + textBytes ("Dir") + Bytes { 0xC0, 0x80 } + zero
                           + textBytes ("Dir") + Bytes { 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD });
        // A folder name that ends with an incomplete multi-byte sequence.
        w.add (Bytes { 1 } + textBytes ("x.syx") + zero + textBytes ("Dir") + Bytes { 0xE2, 0x82 });

        writeDictionary (root / "dropped-files.dict", {
            { 0xC0, 0x80 }, { 0xE2, 0x82 }, { 0xEF, 0xBF, 0xBD }, { 0x80 }, { 0 }, textBytes (" "), textBytes ("\t"),
            textBytes ("%"), textBytes ("+"), textBytes (".syx") });
    }
}

int main (int argc, char** argv)
{
    // Exactly one argument, the output folder; anything else prints the usage line and exits with
    // 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    // Each writer makes its own subfolder under root. Running again overwrites seeds of the same
    // name but keeps any other files already there, and a filesystem error thrown by any writer
    // ends the program.
    const fs::path root (argv[1]);
    presetStateSeeds (root);
    midiDispatchSeeds (root);
    pipeBlockSeeds (root);
    hostParameterSeeds (root);
    categoryFileSeeds (root);
    settingsFileSeeds (root);
    slotSwapJournalSeeds (root);
    bankMarksSeeds (root);
    fileNameSeeds (root);
    droppedFileSeeds (root);
    return 0;
}
