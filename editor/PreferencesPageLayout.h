#pragma once

#include "editor/EditorLayout.h"

#include <string_view>

/** The preferences page's fixed controls and the column of global-setting
    boxes: shared by the page's resized() and by the artwork generator, which
    prints every caption and section title of the page's background around the
    same rectangles. Page coordinates (the page lies at 0, 76 in the window);
    construction (= member) order. */
namespace PreferencesPageLayout
{
    using EditorLayout::makerLink;
    inline constexpr int pageY = 76;

    enum class Kind { comboBox, label, commandButton, linkButton, hidden };

    struct Control
    {
        /** The member's name (several components share the name the designer
            gave them, so the member names the row). */
        std::string_view name;
        Kind kind;
        int x, y, width, height;
        /** Printed on the background: left of a box or label, on the picture
            of a command button; empty for none. */
        std::string_view caption;
        /** The panel section the control belongs to; empty for none. */
        std::string_view section;
    };

    inline constexpr Control controls[] = {
        { "hyperlinkButton",             Kind::linkButton,    makerLink.x, makerLink.y, makerLink.width, makerLink.height, "", "" },
        { "cvMappingBox1",               Kind::comboBox,      653,  36, 200, 17, "CV IN 1",                          "CV MAPPING" },
        { "cvMappingBox2",               Kind::comboBox,      653,  61, 200, 17, "CV IN 2",                          "CV MAPPING" },
        { "cvMappingBox3",               Kind::comboBox,      653,  86, 200, 17, "GATE IN",                          "CV MAPPING" },
        { "versionLabel",                Kind::label,         808, 470, 128, 14, "EDITOR VERSION",                   "SYSTEM" },
        { "midiOutputBox",               Kind::comboBox,      128,  62, 135, 17, "MIDI OUTPUT",                      "EDITOR" },
        { "midiInputBox",                Kind::comboBox,      128,  36, 135, 17, "MIDI INPUT",                       "EDITOR" },
        { "firmwareLabel",               Kind::label,         783, 448,  80, 14, "FIRMWARE",                         "SYSTEM" },
        { "midiPortWarningsBox",         Kind::comboBox,      128, 138, 135, 17, "PORT WARNINGS",                    "EDITOR" },
        { "echoMidiFromHostBox",         Kind::comboBox,      128, 114, 135, 17, "ECHO HOST MIDI",                   "EDITOR" },
        { "templateLabel",               Kind::hidden,        896,  32, 150, 13, "",                                 "" },
        { "templateBox",                 Kind::hidden,        416, 568, 130, 17, "",                                 "" },
        { "knobBehaviorBox",             Kind::comboBox,      128,  88, 135, 17, "KNOB BEHAVIOR",                    "EDITOR" },
        { "noteCalibrationStartButton",  Kind::commandButton, 563, 211, 279, 27, "NOTE CALIBRATION START",           "CALIBRATION" },
        { "noteCalibrationStopButton",   Kind::commandButton, 563, 248, 279, 27, "CALIBRATION STOP",                 "CALIBRATION" },
        { "pitchCv1VButton",             Kind::commandButton, 563, 285, 279, 27, "PITCH CV CALIBRATION 1 V",         "CALIBRATION" },
        { "pitchCv4VButton",             Kind::commandButton, 563, 322, 279, 27, "PITCH CV CALIBRATION 4 V",         "CALIBRATION" },
        { "restoreCvCalibrationButton",  Kind::commandButton, 563, 359, 279, 27, "RESTORE DEFAULT CV CALIBRATION",   "CALIBRATION" },
        { "restoreCvMappingButton",      Kind::commandButton, 563, 122, 279, 27, "RESTORE DEFAULT CV MAPPING",       "CV MAPPING" },
        { "restoreGlobalSettingsButton", Kind::commandButton, 281, 473, 249, 27, "RESTORE DEFAULT GLOBAL SETTINGS",  "INSTRUMENT" },
        { "comboTemplate",               Kind::hidden,        104, 560, 224, 32, "",                                 "" },
    };

    inline constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));
    static_assert (numControls == 21);

    constexpr const Control& control (std::string_view name)
    {
        for (const auto& c : controls)
            if (c.name == name)
                return c;

        throw "no such control";
    }

    //==============================================================================
    /** The global-setting boxes stand one below the other, in the order of
        the preference table: the box of row k at (boxX, firstBoxY + k * rowStep). */
    inline constexpr int captionX = 242, captionWidth = 150;
    inline constexpr int boxX = captionX + captionWidth, firstBoxY = 36, rowStep = 26;
    inline constexpr int boxWidth = 130, boxHeight = 17;
    inline constexpr std::string_view globalSettingsSection = "INSTRUMENT";

    struct GlobalSetting
    {
        std::string_view name;      // the preference table's Name
        std::string_view caption;
    };

    inline constexpr GlobalSetting globalSettings[] = {
        { "RELEASE_MODE",           "RELEASE MODE" },
        { "KB_PRIORITY",            "KEY PRIORITY" },
        { "PolyVoiceMax",           "POLY VOICES MAX" },
        { "PolyVoiceNumber",        "POLY VOICE NUMBER" },
        { "KNOB_MODE",              "KNOB MODE" },
        { "LOAD_PRESET_VOL",        "PRESET VOLUME" },
        { "LOAD_PRESET_MWHL",       "PRESET MOD WHEEL" },
        { "MIDI_CH_IN",             "MIDI IN CHANNEL" },
        { "MIDI_CH_OUT",            "MIDI OUT CHANNEL" },
        { "SYSEX_ID",               "SYSEX ID" },
        { "TRIPLETS_ENABLE",        "TRIPLETS" },
        { "Program_Change_Send",    "PGM CHANGE SEND" },
        { "Program_Change_Receive", "PGM CHANGE RECEIVE" },
        { "14BIT_OUTPUT",           "14 BIT CC OUTPUT" },
        { "Echo_DIN_USB",           "ECHO DIN TO USB" },
        { "MIDI_IN_TRANSPOSE",      "MIDI IN TRANSPOSE" },
        { "MIDI_CC_Filter",         "MIDI CC FILTER" },
    };

    inline constexpr int numGlobalSettings = (int) (sizeof (globalSettings) / sizeof (globalSettings[0]));
}
