/*
 * Builds the preferences page from two sources: fixed controls placed by name from
 * PreferencesPageLayout, and one combo box per ComboBox row of a preference table parsed from an
 * embedded CSV. The constructor creates the controls, sizes the page, builds the table boxes,
 * restores saved ports and options from the properties file and registers the page as listener.
 * comboBoxChanged and buttonClicked turn edits into property writes and sysex sent through the
 * spaced command queue, then usually ask the instrument for its settings again.
 * recallSettingsFromPrefs later copies the stored values back into the controls without
 * notifications, so refilling the page never sends anything.
 */
#include "editor/PanelPreferences.h"
#include "editor/ArtworkStore.h"
#include "editor/MakerLink.h"
#include "editor/PreferencesPageLayout.h"
#include "model/PluginAudioProcessor.h"
#include "model/PreferenceTable.h"

#include <BinaryData.h>

namespace
{
    // Applied to the arrow and text of every combo box child in the constructor's colouring pass,
    // table boxes included.
    const juce::Colour printColour (200, 150, 50);

    // The parameters a CV input can drive, by the description the instrument's
    // CV-mapping reply is shown with; "Default" leaves the input unmapped.
    const char* const continuousTargets[] = {
        "Default",
        "Volume EG Attack", "Volume EG Decay", "Volume EG Sustain", "Volume EG Release",
        "Filter EG Attack", "Filter EG Decay", "Filter EG Sustain", "Filter EG Release",
        "VCO 1 Level", "VCO 2 Level", "VCO 1 Waveform", "VCO 2 Waveform", "VCO2 Frequency",
        "VCO2 Beat Frequency", "VCO Reset", "Filter Cutoff Freq.", "Filter Resonance",
        "Filter EG Amount", "Filter Keyboard Amount", "Filter Velocity Sens.", "Volume Velocity Sens.",
        "Trigger Mode", "Release", "Key Priority", "LFO Rate", "LFO clock divider", "LFO MIDI Sync",
        "LFO KB Trigger", "Filter LFO Amount", "Pitch LFO Amount", "Bend Up Amount", "Bend Down Amount",
        "Glide", "Legato Glide", "Glide Rate", "Glide Type", "VCA Output Level", "Ext. Input Level",
        "Mod Wheel",
    };

    // The gate input switches only two-state parameters.
    const char* const switchTargets[] = {
        "Default", "VCO 1 Waveform", "VCO 2 Waveform", "VCO Reset", "Release",
        "LFO MIDI Sync", "LFO KB Trigger", "Glide", "Legato Glide",
    };

    // Gives a non-editable, left-justified box with no items; the placeholder shows while the
    // selected id is 0.
    std::unique_ptr<juce::ComboBox> makeBox (const juce::String& name, const char* nothingSelected)
    {
        auto box = std::make_unique<juce::ComboBox> (name);
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected (nothingSelected);
        box->setTextWhenNoChoicesAvailable ("(no choices)");
        return box;
    }

    // Item i gets id i + 1 because id 0 means nothing selected: in continuousTargets "Default"
    // gets id 1 and "Volume EG Attack" id 2. n is deduced from the array, so lengthening a list
    // needs no count change.
    template <size_t n>
    std::unique_ptr<juce::ComboBox> makeBox (const juce::String& name, const char* nothingSelected,
                                             const char* const (&items)[n])
    {
        auto box = makeBox (name, nothingSelected);
        for (size_t i = 0; i < n; ++i)
            box->addItem (items[i], (int) i + 1);
        return box;
    }

    std::unique_ptr<juce::Label> makeLabel (const char* text, float height, juce::Colour colour)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        label->setFont (juce::Font (height, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, colour);
        return label;
    }

    // Shows the off image normally, the same image under a translucent black overlay while
    // hovered, and the on image while pressed. Images rescale with the button and keep their
    // proportions. The 0.0f alpha threshold makes every point of the bounds clickable.
    std::unique_ptr<juce::ImageButton> makeCommandButton (const void* off, int offSize, const void* on, int onSize)
    {
        auto button = std::make_unique<juce::ImageButton> (juce::String());
        const auto offImage = ArtworkStore::get (off, offSize);
        const auto onImage = ArtworkStore::get (on, onSize);
        button->setImages (false, true, true,
                           offImage, 1.0f, juce::Colours::transparentBlack,
                           offImage, 1.0f, juce::Colour (0x30000000),
                           onImage, 1.0f, juce::Colours::transparentBlack, 0.0f);
        return button;
    }

    /** Item lists are blank-separated, a double-quoted run staying whole;
        an empty token uses up its id without adding an item. */
    juce::StringArray itemTokens (const juce::String& list)
    {
        // Consecutive separators produce empty tokens. Quote characters stay in the token until
        // the caller unquotes it, so `"Low Pass"` stays one token.
        juce::StringArray tokens;
        tokens.addTokens (list, " \t\n\r", "\"");
        return tokens;
    }
}

//==============================================================================
PanelPreferences::PanelPreferences (PluginAudioProcessor* p) : processor (p)
{
    // The page paints every pixel: the window skips what lies beneath it.
    setOpaque (true);

    // Transfers ownership to the member and adds the control as a child, so stacking follows call
    // order. It also records the raw pointer with its layout name for resized(). The pointer stays
    // valid only while the member owns the control, which is why the destructor clears the list.
    auto place = [this] (auto& member, auto created, const char* layoutName)
    {
        member = std::move (created);
        addAndMakeVisible (*member);
        placedControls.emplace_back (member.get(), layoutName);
    };

    place (hyperlinkButton, makeMakerLinkButton (processor->properties.get()), "hyperlinkButton");

    // The first two inputs offer every continuous target and the third only the switch targets.
    // recallSettingsFromPrefs selects them by text, not by id.
    place (cvMappingBox1, makeBox ("new combo box", "", continuousTargets), "cvMappingBox1");
    place (cvMappingBox2, makeBox ("new combo box", "", continuousTargets), "cvMappingBox2");
    place (cvMappingBox3, makeBox ("new combo box", "", switchTargets), "cvMappingBox3");
    place (versionLabel, makeLabel ("3.0.4", 14.0f, juce::Colour (0xFF727272)), "versionLabel");
    // Port boxes start empty; the processor's port names are added at the end of the constructor.
    place (midiOutputBox, makeBox ("MidiOutputs", "Please choose..."), "midiOutputBox");
    place (midiInputBox, makeBox ("Midiinputs", "Please choose..."), "midiInputBox");
    place (firmwareLabel, makeLabel ("Disconnected", 14.0f, juce::Colour (0xFF757575)), "firmwareLabel");

    // "Off" is index 0 and "On" index 1, matching the 0/1 index the handler stores and the bool
    // read back below.
    const char* const offOn[] = { "Off", "On" };
    place (midiPortWarningsBox, makeBox ("MidiPortWarnings", "Please choose...", offOn), "midiPortWarningsBox");
    place (echoMidiFromHostBox, makeBox ("EchoMIDIFromHost", "Please choose...", offOn), "echoMidiFromHostBox");
    // templateLabel and templateBox act as size and text templates for the table boxes. They must
    // exist and be laid out before addPreferencesFromTree runs.
    place (templateLabel, makeLabel ("Midi Input :", 13.0f, juce::Colours::white), "templateLabel");
    place (templateBox, makeBox ({}, " _ _ _ _ _ _ _ _ _ _ _ "), "templateBox");

    const char* const knobBehaviors[] = { "Rotary", "Vertical" };
    place (knobBehaviorBox, makeBox ({}, "", knobBehaviors), "knobBehaviorBox");

    place (noteCalibrationStartButton, makeCommandButton (BinaryData::buttonnotecalibrationstartOff_png, BinaryData::buttonnotecalibrationstartOff_pngSize,
                                                          BinaryData::buttonnotecalibrationstartOn_png, BinaryData::buttonnotecalibrationstartOn_pngSize),
           "noteCalibrationStartButton");
    place (noteCalibrationStopButton, makeCommandButton (BinaryData::buttonnotecalibrationstopOff_png, BinaryData::buttonnotecalibrationstopOff_pngSize,
                                                         BinaryData::buttonnotecalibrationstopOn_png, BinaryData::buttonnotecalibrationstopOn_pngSize),
           "noteCalibrationStopButton");
    place (pitchCv1VButton, makeCommandButton (BinaryData::buttonpitchcvcalibration1voff_png, BinaryData::buttonpitchcvcalibration1voff_pngSize,
                                               BinaryData::buttonpitchcvcalibration1von_png, BinaryData::buttonpitchcvcalibration1von_pngSize),
           "pitchCv1VButton");
    place (pitchCv4VButton, makeCommandButton (BinaryData::buttonpitchcvcalibration4voff_png, BinaryData::buttonpitchcvcalibration4voff_pngSize,
                                               BinaryData::buttonpitchcvcalibration4von_png, BinaryData::buttonpitchcvcalibration4von_pngSize),
           "pitchCv4VButton");
    place (restoreCvCalibrationButton, makeCommandButton (BinaryData::buttonrestoredefaultcvcalibrationOff_png, BinaryData::buttonrestoredefaultcvcalibrationOff_pngSize,
                                                          BinaryData::buttonrestoredefaultcvcalibrationOn_png, BinaryData::buttonrestoredefaultcvcalibrationOn_pngSize),
           "restoreCvCalibrationButton");
    place (restoreCvMappingButton, makeCommandButton (BinaryData::buttonrestoredefaultcvmappingOff_png, BinaryData::buttonrestoredefaultcvmappingOff_pngSize,
                                                      BinaryData::buttonrestoredefaultcvmappingOn_png, BinaryData::buttonrestoredefaultcvmappingOn_pngSize),
           "restoreCvMappingButton");
    place (restoreGlobalSettingsButton, makeCommandButton (BinaryData::buttonrestoredefaultglobalsettingsOff_png, BinaryData::buttonrestoredefaultglobalsettingsOff_pngSize,
                                                           BinaryData::buttonrestoredefaultglobalsettingsOn_png, BinaryData::buttonrestoredefaultglobalsettingsOn_pngSize),
           "restoreGlobalSettingsButton");
    place (comboTemplate, std::make_unique<PreferencesComboboxe>(), "comboTemplate");

    // Only the fixed controls are children at this point; each table box registers itself in
    // addPreferencesFromTree. The hyperlink button is a Button too, but buttonClicked matches none
    // of its branches for it.
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            box->addListener (this);
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            button->addListener (this);
    }

    backgroundImage = ArtworkStore::Picture (BinaryData::prefspage_back_png, BinaryData::prefspage_back_pngSize);
    // Going from zero size to 600x400 calls resized(), which gives templateLabel and templateBox
    // the widths and heights that addPreferencesFromTree reads. Building the table before this
    // would give boxes of zero size at the wrong offset.
    setSize (600, 400);
    // Every handler and recallSettingsFromPrefs dereferences this pointer afterwards.
    properties = processor->properties.get();

    preferencesTree = createValueTreeFromCsvBinary (BinaryData::PREFERENCES_csv, BinaryData::PREFERENCES_csvSize);
    // Runs after setSize for the template sizes, and before the colouring pass so the table boxes
    // are coloured as well.
    addPreferencesFromTree();

    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            box->setColour (juce::ComboBox::arrowColourId, printColour);
            box->setColour (juce::ComboBox::textColourId, printColour);
            // Button, outline and background are cleared so the painted background shows through
            // each box.
            for (auto id : { juce::ComboBox::buttonColourId, juce::ComboBox::outlineColourId, juce::ComboBox::backgroundColourId })
                box->setColour (id, juce::Colours::transparentBlack);
            box->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
    }

    // The instrument proves itself connected again with its next settings dump.
    properties->setValue ("HardwareIsConnected", juce::var());
    // Writes to disk only if the removal changed anything.
    properties->saveIfNeeded();

    // The saved ports are shown even when absent; nothing is opened here.
    if (const auto input = properties->getValue ("DefaultMidiInput"); input.isNotEmpty())
        midiInputBox->setText (input, juce::dontSendNotification);
    if (const auto output = properties->getValue ("DefaultMidiOutput"); output.isNotEmpty())
        midiOutputBox->setText (output, juce::dontSendNotification);

    // A stored true selects "On" (index 1); a missing key falls back to false and selects "Off".
    midiPortWarningsBox->setSelectedItemIndex (properties->getBoolValue ("MidiPortWarnings", false) ? 1 : 0, juce::dontSendNotification);
    echoMidiFromHostBox->setSelectedItemIndex (properties->getBoolValue ("EchoMIDIFromHost", false) ? 1 : 0, juce::dontSendNotification);

    // Delivered once after construction: it asks the instrument for its
    // settings, which then fill the page.
    knobBehaviorBox->setText (properties->getValue ("KnobBehavior"), juce::sendNotificationAsync);

    versionLabel->setText ("3.0.4", juce::dontSendNotification);

    // Filled once: a device attached later is offered when the editor reopens.
    for (int i = 0; i < processor->midiInputNames.size(); ++i)
        midiInputBox->addItem (processor->midiInputNames[i], i + 1);
    // Ids are positions plus one. The saved port names were written with setText before these
    // items existed, so the boxes show that text with no item selected.
    for (int i = 0; i < processor->midiOutputNames.size(); ++i)
        midiOutputBox->addItem (processor->midiOutputNames[i], i + 1);
}

// Each reset destroys a control, which detaches it from the page. placedControls is cleared last,
// so no pointer left in it outlives its control.
PanelPreferences::~PanelPreferences()
{
    hyperlinkButton = nullptr;
    cvMappingBox1 = nullptr;
    cvMappingBox2 = nullptr;
    cvMappingBox3 = nullptr;
    versionLabel = nullptr;
    midiOutputBox = nullptr;
    midiInputBox = nullptr;
    firmwareLabel = nullptr;
    midiPortWarningsBox = nullptr;
    echoMidiFromHostBox = nullptr;
    templateLabel = nullptr;
    templateBox = nullptr;
    knobBehaviorBox = nullptr;
    noteCalibrationStartButton = nullptr;
    noteCalibrationStopButton = nullptr;
    pitchCv1VButton = nullptr;
    pitchCv4VButton = nullptr;
    restoreCvCalibrationButton = nullptr;
    restoreCvMappingButton = nullptr;
    restoreGlobalSettingsButton = nullptr;
    comboTemplate = nullptr;
    placedControls.clear();
}

juce::ValueTree PanelPreferences::createValueTreeFromCsvBinary (const void* data, int sizeInBytes)
{
    // The page's static entry point for the same CSV parsing the table rows come from.
    return PreferenceTable::createValueTreeFromCsvBinary (data, sizeInBytes);
}

//==============================================================================
void PanelPreferences::paint (juce::Graphics& g)
{
    // setOpaque(true) promises every pixel, so white fills whatever the scaled picture leaves
    // uncovered.
    g.fillAll (juce::Colours::white);
    // The picture is drawn for the whole window; the page starts below its bar.
    const auto& background = backgroundImage.get();
    // The picture is stretched to 880x620 and shifted up by pageY, so only the part below the bar
    // falls on the page.
    g.drawImage (background, 0, -PreferencesPageLayout::pageY, 880, 620,
                 0, 0, background.getWidth(), background.getHeight());
}

void PanelPreferences::resized()
{
    // Only fixed controls are repositioned; table boxes keep the bounds addPreferencesFromTree
    // gave them.
    for (const auto& [component, layoutName] : placedControls)
    {
        const auto& row = PreferencesPageLayout::control (layoutName);
        component->setBounds (row.x, row.y, row.width, row.height);
    }
}

//==============================================================================
void PanelPreferences::addPreferencesFromTree()
{
    // Removing and deleting the earlier table boxes first makes a second call rebuild the page
    // rather than duplicate it.
    for (auto* box : globalSettingBoxes)
        removeChildComponent (box);
    globalSettingBoxes.clear();
    for (auto* label : preferenceLabels)
        removeChildComponent (label);
    preferenceLabels.clear();
    for (auto* button : preferenceImageButtons)
        removeChildComponent (button);
    preferenceImageButtons.clear();
    for (auto* slider : preferenceSliders)
        removeChildComponent (slider);
    preferenceSliders.clear();

    // Software rows (none yet) would take a column of their own.
    int softwareY = 25, hardwareY = 34;

    // Every row advances its column, even rows that are then skipped, so a skipped row leaves a
    // gap. The third hardware row sits at 34 + 2 * rowStep.
    for (const auto& row : preferencesTree)
    {
        // Any Field other than "Software", empty included, goes to the hardware column at
        // captionX.
        const bool software = row["Field"].toString() == "Software";
        auto& columnY = software ? softwareY : hardwareY;
        const int x = software ? 430 : PreferencesPageLayout::captionX;
        const int y = columnY;
        columnY += PreferencesPageLayout::rowStep;

        if (row["JuceControl"].toString() != "ComboBox")
            continue;

        const auto name = row["Name"].toString();
        // The box takes the row's Name, which recallSettingsFromPrefs and getGlobalSettingBox use
        // to find it again.
        auto* box = globalSettingBoxes.add (new juce::ComboBox (name));
        addAndMakeVisible (box);
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        // Placeholder texts are copied from templateBox so all table boxes read alike.
        box->setTextWhenNothingSelected (templateBox->getTextWhenNothingSelected());
        box->setTextWhenNoChoicesAvailable (templateBox->getTextWhenNoChoicesAvailable());

        // A list "A  B" with two blanks gives tokens "A", "" and "B", so A gets id 1 and B id 3.
        // Id 2 has no item, and item positions keep matching stored values.
        const auto tokens = itemTokens (row["Label"].toString());
        for (int i = 0; i < tokens.size(); ++i)
            if (tokens[i].isNotEmpty())
                box->addItem (tokens[i].unquoted(), i + 1);

        // The box sits to the right of the caption, one templateLabel width in, 2 pixels lower,
        // with templateBox's size.
        box->setBounds (x + templateLabel->getWidth(), y + 2, templateBox->getWidth(), templateBox->getHeight());
        box->addListener (this);
        box->setTooltip (row["Tooltip"].toString());
        box->setName (name);
    }
}

// Linear search; with duplicate names the first box added wins.
juce::ComboBox* PanelPreferences::getGlobalSettingBox (const juce::String& name) const
{
    for (auto* box : globalSettingBoxes)
        if (box->getName() == name)
            return box;
    return nullptr;
}

void PanelPreferences::recallSettingsFromPrefs()
{
    // The firmware label is refreshed even when the rest is skipped below.
    const auto firmware = properties->getValue ("FirmwareVersion");
    firmwareLabel->setText (firmware, juce::dontSendNotification);

    // A dump of the wrong size says nothing about the other settings.
    if (firmware.startsWith ("Invalid sysex: "))
        return;

    // Any child whose name matches a row's Name is refilled, fixed controls as well as table
    // boxes.
    for (auto* child : getChildren())
    {
        const auto row = preferencesTree.getChildWithProperty ("Name", child->getName());
        if (! row.isValid())
            continue;

        const auto value = properties->getValue (row["Name"].toString());

        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            // Stored values are item positions, so "2" selects id 3, the third item. A missing
            // value selects the first item. An id with no item leaves the box showing its
            // placeholder.
            if (value.isNotEmpty())
                box->setSelectedId (value.getIntValue() + 1, juce::dontSendNotification);
            else if (box->getNumItems() > 0)
                box->setSelectedId (1, juce::dontSendNotification);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            // A missing value puts the slider at its minimum.
            slider->setValue (value.isNotEmpty() ? (double) value.getIntValue() : slider->getMinimum(), juce::dontSendNotification);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // Any non-zero value turns the button on. A missing value leaves it as it was.
            if (value.isNotEmpty())
                button->setToggleState (value.getIntValue() != 0, juce::dontSendNotification);
        }
        else if (auto* numSlider = dynamic_cast<NumSlider*> (child))
        {
            numSlider->setValue (value.isNotEmpty() ? (float) value.getIntValue() : numSlider->minimum, false);
        }
    }

    // Matching an item's text selects it; other text is shown with no item selected.
    // dontSendNotification keeps comboBoxChanged, and with it another send and request, from
    // running here.
    cvMappingBox1->setText (processor->getCvMappingDescription (0), juce::dontSendNotification);
    cvMappingBox2->setText (processor->getCvMappingDescription (1), juce::dontSendNotification);
    cvMappingBox3->setText (processor->getCvMappingDescription (2), juce::dontSendNotification);
}

//==============================================================================
void PanelPreferences::comboBoxChanged (juce::ComboBox* box)
{
    // The queued lambdas capture the processor pointer rather than this.
    auto* model = processor;

    // Boxes without a name (the port and CV boxes) have no row in the table.
    if (const auto row = box->getName().isEmpty() ? juce::ValueTree() : preferencesTree.getChildWithName (box->getName());
        row.isValid() && row["Field"].toString() == "Hardware")
    {
        // The value sent is the item's position: the third item, id 3, sends 2, the inverse of the
        // + 1 in recallSettingsFromPrefs.
        const int settingId = row["SysexID"].toString().getIntValue();
        const int value = box->getSelectedId() - 1;
        commands.run ([model, settingId, value] { model->sendGlobalSysexToHardware (settingId, value, false, 0); });
    }

    // Changing the input opens the port and saves it, then returns before the settings request at
    // the end.
    if (box == midiInputBox.get())
    {
        processor->openMidiIn (box->getText(), true);
        properties->setValue ("DefaultMidiInput", box->getText());
        properties->setValue ("PreferencesShouldFade", true);
        properties->saveIfNeeded();
        // The input alone changes nothing the instrument would report.
        return;
    }

    // Unlike the input, a new output falls through to the settings request, which goes out on the
    // port just opened.
    if (box == midiOutputBox.get())
    {
        processor->openMidiOut (box->getText(), true);
        properties->setValue ("DefaultMidiOutput", box->getText());
        properties->setValue ("PreferencesShouldFade", true);
        properties->saveIfNeeded();
    }
    else if (box->getName() == "MIDI_CH_IN")
    {
        // The box text is parsed as a number, so a box showing "16" stores 15.
        properties->setValue ("MIDI_CH_IN", box->getText().getIntValue() - 1);

        // A port handler reading the same settings file takes the new channel
        // from disk; the standalone has none, and saves later.
        if (processor->getFlavour() != PluginAudioProcessor::Flavour::standalone)
        {
            // Saving comes first so the pipe reader finds the new channel on disk when told to
            // reload.
            properties->saveIfNeeded();
            commands.run ([model]
            {
                // sizeof - 1 drops the terminating NUL, so the block holds only the text's
                // characters.
                const char text[] = "reloadProperties";
                model->sendMessageToPipe (0, juce::MemoryBlock (text, sizeof (text) - 1));
            });
        }
    }

    // Each CV box has its own frame template; sendCvMapping fills NN from the selected
    // description.
    if (box == cvMappingBox1.get())
        sendCvMapping ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 78 NN F7", box->getText());
    else if (box == cvMappingBox2.get())
        sendCvMapping ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 79 NN F7", box->getText());
    else if (box == cvMappingBox3.get())
        sendCvMapping ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 7B NN F7", box->getText());
    else if (box == midiPortWarningsBox.get())
        properties->setValue ("MidiPortWarnings", box->getSelectedItemIndex());
    else if (box == echoMidiFromHostBox.get())
        properties->setValue ("EchoMIDIFromHost", box->getSelectedItemIndex());
    else if (box == knobBehaviorBox.get())
        properties->setValue ("KnobBehavior", box->getText());

    // Reached for every change except the MIDI input, including changes that only wrote a local
    // property.
    requestGlobalAndCvMapping();
}

void PanelPreferences::buttonClicked (juce::Button* button)
{
    auto* model = processor;
    // text is always a string literal, whose static storage outlives the queued lambda that keeps
    // the pointer.
    auto send = [this, model] (const char* text)
    {
        commands.run ([model, text] { model->createAndSendSysex (text); });
    };

    // Each command button sends one fixed frame. A button that matches no branch sends nothing.
    if (button == noteCalibrationStartButton.get())
    {
        send ("F0 04 08 12 0A 48 F7");
    }
    else if (button == noteCalibrationStopButton.get())
    {
        send ("F0 04 08 13 F7");
    }
    else if (button == pitchCv1VButton.get())
    {
        send ("F0 04 08 19 F7");
    }
    else if (button == pitchCv4VButton.get())
    {
        send ("F0 04 08 1A F7");
    }
    else if (button == restoreCvCalibrationButton.get())
    {
        send ("F0 04 08 24 F7");
    }
    else if (button == restoreCvMappingButton.get())
    {
        send ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 78 00 79 00 7B 00 F7");
        // The pause gives the instrument time to apply the restore before the mapping request,
        // whose reply refreshes the page.
        commands.pause (commandSpacingMs);
        commands.run ([model] { model->requestCvMapping(); });
    }
    else if (button == restoreGlobalSettingsButton.get())
    {
        // Same order as the CV-mapping restore: the restore, a pause, then a request whose reply
        // shows the restored values.
        send ("F0 04 08 1D F7");
        commands.pause (commandSpacingMs);
        commands.run ([model] { model->requestGlobal(); });
    }
}

void PanelPreferences::sendCvMapping (const juce::String& frameWithPlaceholder, const juce::String& description)
{
    // NN becomes the hex form of the matched parameter's sysex id, or of 0 for "Default" or an
    // unknown description.
    const auto frame = frameWithPlaceholder.replace ("NN", juce::String::toHexString (cvMappingParameterNumber (description)));
    auto* model = processor;
    commands.run ([model, frame] { model->createAndSendSysex (frame); });
    // The pause follows the frame, so the request that comboBoxChanged queues next reaches the
    // instrument at least commandSpacingMs later.
    commands.pause (commandSpacingMs);
}

// Linear search of the processor's parameter rows. Null rows are skipped and the first row whose
// description matches wins.
int PanelPreferences::cvMappingParameterNumber (const juce::String& description) const
{
    // "Default" names no parameter: 0 unmaps the input.
    for (int i = 0; i < processor->parameters.getNumParameters(); ++i)
        if (const auto* row = processor->parameters.getRow (i); row != nullptr && row->description == description)
            return row->sysexId;
    return 0;
}

// One queued command sends both requests back to back, the global one first.
void PanelPreferences::requestGlobalAndCvMapping()
{
    auto* model = processor;
    commands.run ([model]
    {
        model->requestGlobal();
        model->requestCvMapping();
    });
}
