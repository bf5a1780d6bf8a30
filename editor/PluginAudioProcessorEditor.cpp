/*
 * Builds and runs the main window: a top bar of category and preset selectors, page buttons and
 * save buttons over five stacked pages, three of which are sound pages whose controls are bound to
 * processor parameters by their component names. Changes flow from the listener callbacks through
 * getParameterFromName to sendParameterValue, wrapped in host gestures. Values flow back through
 * timer 1, which polls the model every 50 ms and writes it into the visible sound page without
 * notifications. Work the first frame does not need waits until paintOverChildren has seen that
 * frame drawn. The processor is given pointers to this editor and its librarian, which the
 * destructor clears first, and a named pipe lets a standalone copy detect an open plug-in editor.
 */
#include "editor/PluginAudioProcessorEditor.h"
#include "editor/ArtworkStore.h"
#include "editor/KeyboardKeepingLabel.h"
#include "editor/StrandedWindowEvents.h"
#include "editor/EditorLayout.h"
#include "editor/EmbeddedFonts.h"
#include "editor/InstancePipeProbe.h"
#include "editor/MidiLed.h"
#include "editor/PanelExtended.h"
#include "editor/PanelPreferences.h"
#include "editor/PanelSorvanta.h"
#include "editor/PanelUnderTheWood.h"
#include "editor/RestingPointer.h"
#include "editor/SystemFontScan.h"
#include "librarian/CategoryFile.h"
#include "librarian/HardwareBank.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetFileNames.h"
#include "librarian/PresetsDisplay.h"
#include "model/Alerts.h"
#include "model/PipeLocation.h"
#include "model/PluginAudioProcessor.h"
#include "model/PresetFile.h"

#include <BinaryData.h>
#include <optional>
#include <utility>

namespace
{
    juce::Image imageFrom (const void* data, int size)
    {
        return ArtworkStore::get (data, size);
    }

    // ImageButton draws only its pictures, so the text set here never shows; the listener is
    // attached at creation.
    std::unique_ptr<juce::ImageButton> makeImageButton (const char* name, juce::Button::Listener* listener)
    {
        auto button = std::make_unique<juce::ImageButton> (name);
        button->setButtonText ("new button");
        button->addListener (listener);
        return button;
    }

    // The flags keep the button's current size, rescale the pictures to it and keep their
    // proportions; the final 0 threshold lets every pixel take clicks. The on picture shows while
    // pressed and also while the button is toggled on.
    void setTopButtonImages (juce::ImageButton& button)
    {
        const auto off = imageFrom (BinaryData::pushbutton_rectangle_off_png, BinaryData::pushbutton_rectangle_off_pngSize);
        const auto on = imageFrom (BinaryData::pushbutton_rectangle_on_png, BinaryData::pushbutton_rectangle_on_pngSize);
        button.setImages (false, true, true,
                          off, 1.0f, juce::Colours::transparentBlack,
                          off, 1.0f, juce::Colour (0x09FFFF00),
                          on, 1.0f, juce::Colours::transparentBlack, 0.0f);
    }

    // One picture for all three states, told apart only by opacity: 0.5 at rest, 0.6 under the
    // pointer with an overlay, full when pressed.
    void setArrowImages (juce::ImageButton& button, const juce::Image& arrow)
    {
        button.setImages (false, true, true,
                          arrow, 0.5f, juce::Colours::transparentBlack,
                          arrow, 0.6f, juce::Colour (0x30FFFF00),
                          arrow, 1.0f, juce::Colours::transparentBlack, 0.0f);
    }

    // Same arrangement as the top buttons, but with the off and on pictures passed in and a
    // stronger overlay under the pointer.
    void setSaveImages (juce::ImageButton& button, const juce::Image& off, const juce::Image& on)
    {
        button.setImages (false, true, true,
                          off, 1.0f, juce::Colours::transparentBlack,
                          off, 1.0f, juce::Colour (0x30FFFF00),
                          on, 1.0f, juce::Colours::transparentBlack, 0.0f);
    }

    // Not editable, and showing nothing when no item is selected, so an unmatched selection stays
    // blank; its choices reach the given listener.
    std::unique_ptr<juce::ComboBox> makeSelector (const char* name, juce::ComboBox::Listener* listener)
    {
        auto box = std::make_unique<juce::ComboBox> (name);
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centred);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable ("no choice");
        box->addListener (listener);
        return box;
    }

    // Created as KeyboardKeepingLabel but handed back as a plain juce::Label, so callers see only
    // the Label interface.
    std::unique_ptr<juce::Label> makeSelectorLabel (const char* name)
    {
        // Renamed from a menu: its editor must keep the keyboard.
        auto label = std::make_unique<KeyboardKeepingLabel> (name, juce::String());
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        return label;
    }

    // Only the three rotary styles count; a slider in any other style keeps it when
    // showModelValues() applies the knob behaviour preference.
    bool isRotary (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::Rotary
            || style == juce::Slider::RotaryHorizontalDrag
            || style == juce::Slider::RotaryVerticalDrag;
    }
}

//==============================================================================
PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      juce::InterprocessConnection (true),
      processor (p)
{
    // Each label is added right after its selector, so it lies above it in the stacking order.
    categorySelector_k = makeSelector ("categorySelector_k", this);
    addAndMakeVisible (*categorySelector_k);
    categorySelectorLabel_l = makeSelectorLabel ("categorySelectorLabel_l");
    addAndMakeVisible (*categorySelectorLabel_l);
    presetSelector_k = makeSelector ("presetSelector_k", this);
    addAndMakeVisible (*presetSelector_k);
    presetSelectorLabel_l = makeSelectorLabel ("presetSelectorLabel_l");
    addAndMakeVisible (*presetSelectorLabel_l);

    // Added bottom to top: after construction the librarian lies on top.
    underTheWoodPage = std::make_unique<PanelUnderTheWood> (&processor);
    addAndMakeVisible (*underTheWoodPage);
    extendedPage = std::make_unique<PanelExtended> (&processor);
    addAndMakeVisible (*extendedPage);
    mainPage = std::make_unique<PanelSorvanta> (&processor);
    addAndMakeVisible (*mainPage);
    preferencesPage = std::make_unique<PanelPreferences> (&processor);
    addAndMakeVisible (*preferencesPage);
    // The library is listed after the first frame, which does not show it.
    librarianPage = std::make_unique<PanelLibrarian> (&processor, PanelLibrarian::Listing::afterStart);
    addAndMakeVisible (*librarianPage);

    // Value readout shown under the knob at the pointer. It takes no clicks, so it never blocks
    // the knob beneath, and it starts hidden until updatePopValue shows it.
    popValue = std::make_unique<juce::Label> ("popValue", juce::String());
    popValue->setFont (juce::Font (12.0f, juce::Font::plain));
    popValue->setJustificationType (juce::Justification::centred);
    popValue->setEditable (false, false, false);
    popValue->setColour (juce::Label::backgroundColourId, juce::Colour (0xFFC8C8C8));
    popValue->setInterceptsMouseClicks (false, false);
    addChildComponent (*popValue);

    // The index comes from the member's address, which requires the five unique_ptr members to be
    // declared next to each other in this order; the pointer difference then picks the matching
    // name from the array.
    for (auto* member : { &openPrefs_k, &openLibrarian_k, &showSorvanta_k, &showUnderTheWood_k, &showExtended_k })
    {
        const char* names[] = { "openPrefs_k", "openLibrarian_k", "showSorvanta_k", "showUnderTheWood_k", "showExtended_k" };
        const auto index = (size_t) (member - &openPrefs_k);
        *member = makeImageButton (names[index], this);
        setTopButtonImages (**member);
        addAndMakeVisible (**member);
    }
    // Radio group 1 makes the three page buttons exclusive: with clicking toggling their state,
    // turning one on turns the other two off.
    showSorvanta_k->setRadioGroupId (1);
    showUnderTheWood_k->setRadioGroupId (1);
    showExtended_k->setRadioGroupId (1);

    const auto arrowUp = imageFrom (BinaryData::arrowupOn12px_png, BinaryData::arrowupOn12px_pngSize);
    const auto arrowDown = imageFrom (BinaryData::arrowdownOn12px_png, BinaryData::arrowdownOn12px_pngSize);

    categoryIncrement_k = makeImageButton ("categoryIncrement_k", this);
    setArrowImages (*categoryIncrement_k, arrowUp);
    addAndMakeVisible (*categoryIncrement_k);
    categoryDecrement_k = makeImageButton ("categoryDecrement_k", this);
    setArrowImages (*categoryDecrement_k, arrowDown);
    addAndMakeVisible (*categoryDecrement_k);

    // Empty names: getParameterFromName gives -1 for them, so buttonClicked sends no parameter for
    // the save buttons.
    saveButton = makeImageButton ("", this);
    setSaveImages (*saveButton, imageFrom (BinaryData::buttonsaveOff_png, BinaryData::buttonsaveOff_pngSize),
                   imageFrom (BinaryData::buttonsaveOn_png, BinaryData::buttonsaveOn_pngSize));
    addAndMakeVisible (*saveButton);
    saveAsButton = makeImageButton ("", this);
    setSaveImages (*saveAsButton, imageFrom (BinaryData::buttonsaveasOff_png, BinaryData::buttonsaveasOff_pngSize),
                   imageFrom (BinaryData::buttonsaveasOn_png, BinaryData::buttonsaveasOn_pngSize));
    addAndMakeVisible (*saveAsButton);

    presetIncrement_k = makeImageButton ("presetIncrement_k", this);
    setArrowImages (*presetIncrement_k, arrowUp);
    addAndMakeVisible (*presetIncrement_k);
    presetDecrement_k = makeImageButton ("presetDecrement_k", this);
    setArrowImages (*presetDecrement_k, arrowDown);
    addAndMakeVisible (*presetDecrement_k);

    backgroundImage = imageFrom (BinaryData::extendedpage_1_back_png, BinaryData::extendedpage_1_back_pngSize);
    // The editor's fixed size; resized() runs from here and places every child.
    setSize (880, 620);
    // Timer 1 is the 50 ms poll that copies model values into the visible sound page and follows
    // the tooltip setting.
    startTimer (1, 50);

    // A plug-in editor marks its presence with the pipe; the standalone looks
    // for it and gives way.
    if (isStandalone())
    {
        instancePipeProbe = std::make_unique<InstancePipeProbe> ([this] { pluginEditorFound(); });
        // Timer 3 probes once a second; pluginEditorFound stops it, which is also how a repeated
        // report is recognised.
        startTimer (3, 1000);
    }
    else if (const auto pipePath = PipeLocation::getPath (getInstancePipeName()); pipePath.isNotEmpty())
    {
        // An empty path creates no pipe; 50 is createPipe's receive timeout in milliseconds.
        createPipe (pipePath, 50);
    }

    preferencesLabelFont = EmbeddedFonts::futuraFont (12.0f);
    categorySelector_k->setLookAndFeel (&comboboxDigitalFont);
    presetSelector_k->setLookAndFeel (&comboboxDigitalFont);

    // Matched by component name, so a box with a different name on either page keeps its default
    // look.
    for (auto* page : { (juce::Component*) underTheWoodPage.get(), (juce::Component*) extendedPage.get() })
        for (auto* child : page->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getName() == "LFOClockDivider")
                box->setLookAndFeel (&comboboxDigitalFontBig);

    // Every combo box on the preferences page gets the Futura look and every label the font made
    // above; the destructor detaches those looks again.
    for (auto* child : preferencesPage->getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            box->setLookAndFeel (&comboboxFuturaFont);
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setFont (preferencesLabelFont);
    }

    // This binds the sound pages: every control change reaches this editor.
    for (auto* page : { (juce::Component*) mainPage.get(), (juce::Component*) underTheWoodPage.get(), (juce::Component*) extendedPage.get() })
    {
        for (auto* child : page->getChildren())
        {
            // Each child is tried as slider, then box, then button. The pages also listen to their
            // own controls, so a change reaches both the page and this editor.
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->addListener (this);
            else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                box->addListener (this);
            else if (auto* button = dynamic_cast<juce::Button*> (child))
                button->addListener (this);
        }
    }

    // Clicks toggle the state, and buttonClicked reads the new state to open or close the
    // preferences and librarian pages.
    for (auto* button : { openPrefs_k.get(), openLibrarian_k.get(), showSorvanta_k.get(), showUnderTheWood_k.get(), showExtended_k.get() })
        button->setClickingTogglesState (true);

    // Pixels of drag for the full range: Shift switches a knob to 400, so the same drag moves it a
    // quarter as far as with 100.
    normalDragSensitivity = 100;
    fineDragSensitivity = 400;

    // The setting is applied here, then the delay set to 500 ms; the first
    // poll applies the setting again (tooltips on: back to 300 ms), and after
    // that only a change of the setting does.
    setTooltipsActive (processor.properties->getBoolValue ("TooltipsActive", false));
    setTooltipDelay (500);

    // 0 is the main page; the click on showSorvanta_k below sets it again through
    // switchEditorPanel.
    currentPage = 0;

    // The hint is laid out in a system font, whose lookup makes JUCE read
    // every font folder: it comes once they have been read, after the first frame.
    firstStartHintPending = processor.getOpenOutputName().isEmpty();

    // From here the processor can reach this editor and its librarian; the destructor clears both
    // before anything else.
    processor.setOpenEditor (this);
    processor.setOpenLibrarian (librarianPage.get());

    // The selectors show the bank until told otherwise; any other folder is
    // listed at the first poll.
    if (librarianPage->hardwareBank != nullptr
        && processor.properties->getValue ("PresetSelectorFolder") != librarianPage->hardwareBank->bankFolder.getFullPathName())
        librarianPage->selectorsNeedRebuild = true;

    // Only a plug-in whose host has not restored a state asks for the panel sound; the standalone
    // never does.
    if (! isStandalone() && ! processor.stateRestored.load())
        processor.requestPanelSound();

    // The selectors draw only their text, with transparent background, outline, button and arrow,
    // and take no clicks themselves.
    for (auto* box : { categorySelector_k.get(), presetSelector_k.get() })
    {
        box->setColour (juce::ComboBox::textColourId, juce::Colour (200, 150, 50));
        for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                         juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
            box->setColour (id, juce::Colours::transparentBlack);
        box->setInterceptsMouseClicks (false, false);
    }

    // The labels are only click and rename surfaces over their selectors.
    for (auto* label : { categorySelectorLabel_l.get(), presetSelectorLabel_l.get() })
    {
        // The label text is transparent at rest so the selector's text beneath shows through;
        // while being edited it is black on white.
        label->setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
        label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
        label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        // Renames reach this editor through the label listener.
        label->addListener (this);
        label->setInterceptsMouseClicks (false, false);
    }

    // The lamps show the traffic from the first frame on: what passed while
    // the window was built would light them in a frame drawn after it ended.
    processor.outgoingActivity.onActivity = [this]
    {
        // Until firstFrameShown is set, traffic lights nothing; after that the lamp of whichever
        // sound page is current at that moment flashes.
        if (auto* led = firstFrameShown.load() ? getCurrentLed (true) : nullptr)
            led->triggerLed();
    };
    processor.incomingActivity.onActivity = [this]
    {
        if (auto* led = firstFrameShown.load() ? getCurrentLed (false) : nullptr)
            led->triggerLed();
    };

    categoryBeingChosen = false;
    // triggerClick is asynchronous, so showModelValues below relies on currentPage having been set
    // to 0 already.
    showSorvanta_k->triggerClick();

    // The first frame shows the sound the model holds, not the controls'
    // defaults: the poll's first run comes a frame or more after it.
    showModelValues();
    showCurrentPresetInSelectors();
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    // The model must not reach into a half-destroyed editor.
    processor.setOpenLibrarian (nullptr);
    processor.setOpenEditor (nullptr);
    processor.outgoingActivity.onActivity = nullptr;
    processor.incomingActivity.onActivity = nullptr;

    // All three timers stop before the probe and the pipe are released, so no timer callback
    // reaches them afterwards.
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    instancePipeProbe.reset();
    disconnect();

    // The hint is a child made with new and may have deleted itself; the pointer is checked so
    // only a live hint is deleted here.
    if (firstStartHint != nullptr)
        delete firstStartHint.getComponent();

    // Any box given one of this editor's looks must be listed here, or it would keep pointing at a
    // look destroyed with this editor.
    for (auto* box : { categorySelector_k.get(), presetSelector_k.get() })
        box->setLookAndFeel (nullptr);
    for (auto* page : { (juce::Component*) underTheWoodPage.get(), (juce::Component*) extendedPage.get(), (juce::Component*) preferencesPage.get() })
        for (auto* child : page->getChildren())
            if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
                child->setLookAndFeel (nullptr);
}

//==============================================================================
void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    // Scaled to 880 by 620 whatever the picture's own size.
    g.drawImage (backgroundImage, 0, 0, 880, 620, 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
}

void PluginAudioProcessorEditor::paintOverChildren (juce::Graphics&)
{
    // Called for every paint, whichever page covers the window.
    if (std::exchange (firstFrameDrawn, true))
        return;

    // Deferred so that the painting in progress finishes first; the SafePointer drops the work if
    // the editor was deleted meanwhile.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)]
    {
        if (safe == nullptr)
            return;

        // The frame is on the screen before anything else starts.
        StrandedWindowEvents::waitUntilDrawn (*safe);
        safe->startWhatTheFirstFrameDidNotNeed();
    });
}

void PluginAudioProcessorEditor::startWhatTheFirstFrameDidNotNeed()
{
    // From now on the activity callbacks light the lamps.
    firstFrameShown = true;

    // The system's fonts are read on a thread of their own, where no
    // keystroke or value box waits for them; the hint is laid out in one.
    SystemFontScan::start();
    // Runs at most once: the flag is cleared as it is read, and it was set only when no MIDI
    // output was open at construction.
    if (std::exchange (firstStartHintPending, false))
        SystemFontScan::whenDone ([safe = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)]
        {
            if (safe != nullptr)
                safe->showFirstStartHint();
        });

    // The librarian was built with Listing::afterStart and begins listing only here.
    librarianPage->startListing();
}

void PluginAudioProcessorEditor::showFirstStartHint()
{
    // 500 is the bubble's fade-out time in ms; as a child with setAlwaysOnTop it stays above the
    // pages.
    auto* hint = new juce::BubbleMessageComponent (500);
    addChildComponent (hint);
    hint->setAlwaysOnTop (true);

    juce::AttributedString text;
    text.append ("Please start by choosing MIDI input & output");
    text.setJustification (juce::Justification::centred);

    const auto prefs = openPrefs_k->getBounds();
    // Anchored half the button's width to its left: for a button at x 800 and 40 wide, the area
    // starts at 780. Shown for 2000 ms, it goes away when clicked and deletes itself afterwards.
    hint->showAt ({ prefs.getX() - prefs.getWidth() / 2, prefs.getY(), prefs.getWidth(), 50 }, text, 2000, true, true);
    firstStartHint = hint;
}

void PluginAudioProcessorEditor::resized()
{
    // Every child is placed from the EditorLayout table by name, the pages in their stacking
    // order. A null entry is skipped, but its row is still looked up.
    const std::pair<juce::Component*, const char*> children[] = {
        { categorySelector_k.get(), "categorySelector_k" },
        { categorySelectorLabel_l.get(), "categorySelectorLabel_l" },
        { presetSelector_k.get(), "presetSelector_k" },
        { presetSelectorLabel_l.get(), "presetSelectorLabel_l" },
        { underTheWoodPage.get(), "PanelUnderTheWood" },
        { extendedPage.get(), "PanelExtended" },
        { mainPage.get(), "PanelSorvanta" },
        { preferencesPage.get(), "PanelPreferences" },
        { librarianPage.get(), "PanelLibrarian" },
        { popValue.get(), "popValue" },
        { openPrefs_k.get(), "openPrefs_k" },
        { openLibrarian_k.get(), "openLibrarian_k" },
        { showSorvanta_k.get(), "showSorvanta_k" },
        { showUnderTheWood_k.get(), "showUnderTheWood_k" },
        { showExtended_k.get(), "showExtended_k" },
        { categoryIncrement_k.get(), "categoryIncrement_k" },
        { categoryDecrement_k.get(), "categoryDecrement_k" },
        { saveButton.get(), "saveButton" },
        { saveAsButton.get(), "saveAsButton" },
        { presetIncrement_k.get(), "presetIncrement_k" },
        { presetDecrement_k.get(), "presetDecrement_k" },
    };

    for (const auto& [component, name] : children)
    {
        const auto& row = EditorLayout::child (name);
        if (component != nullptr)
            component->setBounds (row.x, row.y, row.width, row.height);
    }
}

//==============================================================================
void PluginAudioProcessorEditor::switchEditorPanel (int page)
{
    // The toggles are cleared without notification, so buttonClicked's branches do not run:
    // preferences is not sent back nor the librarian faded. Raising the chosen sound page puts it
    // above both instead.
    currentPage = page;
    openLibrarian_k->setToggleState (false, juce::dontSendNotification);
    openPrefs_k->setToggleState (false, juce::dontSendNotification);

    if (auto* soundPage = getCurrentSoundPage())
        soundPage->toFront (false);
}

juce::Component* PluginAudioProcessorEditor::getCurrentSoundPage() const
{
    // Any other value gives null, which makes the poll and the pop value do nothing.
    switch (currentPage)
    {
        case 0:  return mainPage.get();
        case 1:  return underTheWoodPage.get();
        case 2:  return extendedPage.get();
        default: return nullptr;
    }
}

MidiLed* PluginAudioProcessorEditor::getCurrentLed (bool outgoing) const
{
    switch (currentPage)
    {
        // Each sound page has its own pair of lamps; only the current page's lamp is lit.
        case 0:  return outgoing ? mainPage->midiOutLed.get() : mainPage->midiInLed.get();
        case 1:  return outgoing ? underTheWoodPage->midiOutLed.get() : underTheWoodPage->midiInLed.get();
        case 2:  return outgoing ? extendedPage->midiOutLed.get() : extendedPage->midiInLed.get();
        default: return nullptr;
    }
}

void PluginAudioProcessorEditor::setTooltipsActive (bool active)
{
    // Turning on only sets the 300 ms delay and the preferences button's tip. Turning off clears
    // the tip of every direct child of the editor, and leaves the delay as it was.
    if (active)
    {
        setTooltipDelay (300);
        openPrefs_k->setTooltip ("Click to open the preferences window");
        return;
    }

    for (auto* child : getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
            client->setTooltip ({});
}

void PluginAudioProcessorEditor::setTooltipDelay (int milliseconds)
{
    tooltipDelay = milliseconds;
    tooltipWindow.setMillisecondsBeforeTipAppears (milliseconds);
}

void PluginAudioProcessorEditor::followTooltipSetting()
{
    // Applied when the setting changes, not at every poll.
    const bool active = processor.properties->getBoolValue ("TooltipsActive", false);
    // Compared with the last applied state, so setTooltipsActive runs only when the setting
    // differs from it.
    if (tooltipsApplied == active)
        return;

    tooltipsApplied = active;
    setTooltipsActive (active);
}

namespace
{
    // Function-local static: one name for the whole process, shared by every editor and created on
    // first use; setInstancePipeName changes it for all later lookups.
    juce::String& instancePipeName()
    {
        static juce::String name ("Sorvanta Editor Plugin");
        return name;
    }
}

void PluginAudioProcessorEditor::prefetchArtwork()
{
    // The first frame's largest pictures: the main page's knob strips, then
    // the backgrounds, which the message thread reaches only after building
    // every page (the others are covered then, and wait their turn).
    ArtworkStore::prefetchAll ({ BinaryData::KnobAbig_png, BinaryData::KnobBbig_png,
                                 BinaryData::extendedpage_1_back_png, BinaryData::mainpage_back_png });
}

juce::String PluginAudioProcessorEditor::getInstancePipeName()
{
    return instancePipeName();
}

void PluginAudioProcessorEditor::setInstancePipeName (const juce::String& name)
{
    instancePipeName() = name;
}

bool PluginAudioProcessorEditor::isStandalone() const
{
    // Decides between probing for a pipe and creating one in the constructor.
    return processor.getFlavour() == PluginAudioProcessor::Flavour::standalone;
}

//==============================================================================
void PluginAudioProcessorEditor::timerCallback (int timerID)
{
    // Three timers share this callback: 1 polls the model, 2 refreshes the preferences page, 3
    // probes the pipe.
    switch (timerID)
    {
        case 1:
            updateParametersFromFilter();
            followTooltipSetting();
            StrandedWindowEvents::dispatch (*this);
            break;

        case 2:
            // The page is only ever restacked, never hidden, so this runs at
            // the first tick.
            if (preferencesPage->isVisible())
            {
                // Stopped after one refresh; startPreferencesRefresh starts it again when a new
                // refresh is wanted.
                preferencesPage->recallSettingsFromPrefs();
                stopTimer (2);
            }
            break;

        case 3:
            probeInstancePipe();
            break;

        default:
            break;
    }
}

void PluginAudioProcessorEditor::probeInstancePipe()
{
    // Never waits: the connection, when there is anything to connect to, is
    // tried on the probe's own thread.
    if (instancePipeProbe != nullptr)
        instancePipeProbe->probe (PipeLocation::getPath (getInstancePipeName()));
}

void PluginAudioProcessorEditor::pluginEditorFound()
{
    // A report after timer 3 has stopped does nothing, so the alert appears at most once while the
    // timer runs.
    if (! isTimerRunning (3))
        return;

    stopTimer (3);
    Alerts::show ("Zelk Sorvanta : Plugin version is already running !", "This application will now quit.", []
    {
        // Quits only when an application object exists.
        if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::JUCEApplicationBase::quit();
    });
}

void PluginAudioProcessorEditor::startPreferencesRefresh()
{
    // Timers may be started from any thread; the refresh runs on the message thread.
    startTimer (2, 10);
}

void PluginAudioProcessorEditor::releaseModeChanged()
{
    extendedPage->repaint();
    preferencesPage->recallSettingsFromPrefs();
}

//==============================================================================
void PluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == openPrefs_k.get())
    {
        if (openPrefs_k->getToggleState())
        {
            if (openLibrarian_k->getToggleState())
                openLibrarian_k->setToggleState (false, juce::sendNotification);

            preferencesPage->toFront (false);

            // The ports are rescanned and the saved default input and output opened, each only if
            // its name is still among the ports found.
            processor.rescanMidiPorts();
            const auto input = processor.properties->getValue ("DefaultMidiInput");
            if (processor.midiInputNames.contains (input))
                processor.openMidiIn (input, false);
            const auto output = processor.properties->getValue ("DefaultMidiOutput");
            if (processor.midiOutputNames.contains (output))
                processor.openMidiOut (output, false);

            // The replies refresh the page through timer 2.
            processor.requestGlobal();
            processor.requestCvMapping();
        }
        else
        {
            // Sent back under the sound pages rather than hidden, which keeps isVisible() true for
            // timer 2.
            preferencesPage->toBack();
        }
    }
    else if (button == openLibrarian_k.get())
    {
        if (openLibrarian_k->getToggleState())
        {
            // Opening one page turns the other's toggle off with notification, so that page's own
            // branch closes it.
            librarianPage->fadeInAndShow();
            if (openPrefs_k->getToggleState())
                openPrefs_k->setToggleState (false, juce::sendNotification);
        }
        else
        {
            librarianPage->fadeOutAndHide();
        }
    }
    else if (button == showSorvanta_k.get())
    {
        switchEditorPanel (0);
    }
    else if (button == showUnderTheWood_k.get())
    {
        switchEditorPanel (1);
    }
    else if (button == showExtended_k.get())
    {
        switchEditorPanel (2);
    }
    else if (button == categoryIncrement_k.get())
    {
        // The up arrow steps by -1, towards the item above with the lower index; the down arrow
        // steps by 1.
        stepSelector (*categorySelector_k, -1);
    }
    else if (button == categoryDecrement_k.get())
    {
        stepSelector (*categorySelector_k, 1);
    }
    else if (button == presetIncrement_k.get())
    {
        stepSelector (*presetSelector_k, -1);
    }
    else if (button == presetDecrement_k.get())
    {
        stepSelector (*presetSelector_k, 1);
    }
    else if (button == saveButton.get())
    {
        savePreset();
    }
    else if (button == saveAsButton.get())
    {
        savePresetAs();
    }

    // Runs after the branches above for every button. Only a button named after a parameter sends,
    // as 1 or 0 by its toggle state, inside a one-step host gesture.
    if (const int index = getParameterFromName (button); index >= 0)
    {
        beginGesture (index);
        sendParameterValue (index, button->getToggleState() ? 1.0f : 0.0f);
        endGesture (index);
    }
}

void PluginAudioProcessorEditor::stepSelector (juce::ComboBox& selector, int step)
{
    // An empty selector does nothing. With nothing selected any step picks the first item;
    // otherwise the index is clamped, so -1 from index 0 stays at 0 and 1 from the last item stays
    // there.
    const int items = selector.getNumItems();
    if (items == 0)
        return;

    const int selected = selector.getSelectedItemIndex();
    const int next = selected < 0 ? 0 : juce::jlimit (0, items - 1, selected + step);
    // Notified asynchronously, so comboBoxChanged runs later on the message thread.
    selector.setSelectedItemIndex (next, juce::sendNotificationAsync);
}

void PluginAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == categorySelector_k.get())
        categoryChosen();
    else if (box == presetSelector_k.get())
        presetChosen();

    if (const int index = getParameterFromName (box); index >= 0)
    {
        // Recorded before sending so showModelValues treats this choice as passed on. Ids start at
        // 1, so id 3 sends the value 2.
        deliveredBoxIds[box] = box->getSelectedId();
        sendParameterValue (index, (float) (box->getSelectedId() - 1));
    }
}

bool PluginAudioProcessorEditor::hasUndeliveredChoice (juce::ComboBox& box) const
{
    const auto known = deliveredBoxIds.find (&box);
    // A box never recorded counts as delivered, so the poll may overwrite it; a box whose selected
    // id differs from the last one sent or shown holds a choice still in flight.
    return known != deliveredBoxIds.end() && known->second != box.getSelectedId();
}

//==============================================================================
int PluginAudioProcessorEditor::getParameterFromName (const juce::Component* control) const
{
    // Controls without a name give -1 without a lookup. Callers treat any negative result as no
    // parameter.
    if (control == nullptr || control->getName().isEmpty())
        return -1;
    return processor.parameters.getParameterIDFromName (control->getName());
}

int PluginAudioProcessorEditor::getBoundParameter (juce::Component* control) const
{
    // A main-page slider for which getRoutingTarget gives a slider reports that target's
    // parameter; every other control reports its own.
    if (auto* slider = dynamic_cast<juce::Slider*> (control))
        if (auto* target = mainPage->getRoutingTarget (slider))
            return getParameterFromName (target);

    return getParameterFromName (control);
}

float PluginAudioProcessorEditor::getModelValue (int index) const
{
    // Reads the normalised 0..1 value through the deprecated AudioProcessor call, with its warning
    // silenced.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    return processor.getParameter (index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void PluginAudioProcessorEditor::sendParameterValue (int index, float realValue)
{
    // The value is in the parameter's own range and converted to 0..1 before the host is told; an
    // index outside the parameter array gives null, and nothing is sent.
    if (auto* parameter = processor.getParameters()[index])
        parameter->setValueNotifyingHost (processor.parameters.convertTo01 (index, realValue));
}

void PluginAudioProcessorEditor::beginGesture (int index)
{
    if (auto* parameter = processor.getParameters()[index])
        parameter->beginChangeGesture();
}

void PluginAudioProcessorEditor::endGesture (int index)
{
    if (auto* parameter = processor.getParameters()[index])
        parameter->endChangeGesture();
}

void PluginAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const int ownParameter = getParameterFromName (slider);
    const int boundParameter = getBoundParameter (slider);

    // Only knobs with a parameter (their own or a routed one) answer to the
    // modifiers; a routing knob's value is sent by the slider it is routed to.
    if (boundParameter < 0)
        return;

    // Modifiers are read at the moment of the change, not from a mouse event.
    const auto modifiers = juce::ModifierKeys::currentModifiers;

    // The default is set asynchronously, so it comes back through this method as a new change and
    // is then sent.
    if (modifiers.isAltDown())
        slider->setValue (processor.parameters.getDefaultValue (boundParameter), juce::sendNotificationAsync);

    // Set on every change, so pressing or releasing Shift takes effect from the next movement.
    slider->setMouseDragSensitivity (modifiers.isShiftDown() ? fineDragSensitivity : normalDragSensitivity);

    if (modifiers.isCtrlDown())
        if (auto* source = juce::Desktop::getInstance().getDraggingMouseSource (0))
            source->enableUnboundedMouseMovement (true);

    if (ownParameter >= 0)
        sendParameterValue (ownParameter, (float) slider->getValue());
}

void PluginAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // Called first so the modifiers apply from the very first drag step. The gesture is remembered
    // per slider, so the drag's end closes the same parameter even if a routing target switched
    // during the drag.
    sliderValueChanged (slider);

    if (const int index = getBoundParameter (slider); index >= 0)
    {
        openGestures[slider] = index;
        beginGesture (index);
    }
}

void PluginAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    // A slider that had no bound parameter when its drag began has no open gesture; it only has
    // velocity mode switched off.
    if (const auto open = openGestures.find (slider); open != openGestures.end())
    {
        endGesture (open->second);
        openGestures.erase (open);
    }

    slider->setVelocityBasedMode (false);
}

//==============================================================================
void PluginAudioProcessorEditor::updateParametersFromFilter()
{
    // Nothing is polled while no sound page is current.
    if (getCurrentSoundPage() == nullptr)
        return;

    showModelValues();
    updateCategoryAndPresetSelectors();
    RestingPointer::catchUp (*this);
    updatePopValue (getComponentUnderPointer());
}

void PluginAudioProcessorEditor::showModelValues()
{
    auto* page = getCurrentSoundPage();
    if (page == nullptr)
        return;

    // Any value other than the three names leaves the slider styles as they are.
    const auto knobBehavior = processor.properties->getValue ("KnobBehavior");
    const auto style = knobBehavior == "Rotary"     ? std::optional (juce::Slider::Rotary)
                     : knobBehavior == "Vertical"   ? std::optional (juce::Slider::RotaryVerticalDrag)
                     : knobBehavior == "Horizontal" ? std::optional (juce::Slider::RotaryHorizontalDrag)
                                                    : std::nullopt;

    for (const auto& control : getPolledControls (*page))
    {
        const int index = control.parameter;

        if (auto* slider = control.slider)
        {
            // Sliders with no parameter of their own are listed too, so their style follows the
            // preference, but their value is left alone here.
            if (index >= 0)
                slider->setValue (processor.parameters.convertFrom01 (index, getModelValue (index)), juce::dontSendNotification);

            if (style.has_value() && isRotary (slider->getSliderStyle()))
                slider->setSliderStyle (*style);
        }
        else if (auto* button = control.button)
        {
            // An on/off parameter shows on from 0.5 up.
            const auto value = processor.parameters.convertFrom01 (index, getModelValue (index));
            button->setToggleState (std::round (value) != 0.0f, juce::dontSendNotification);
        }
        else if (auto* box = control.box)
        {
            // A box tells its listeners of a user's choice a moment later; until
            // it has, the box keeps that choice rather than show the value it is
            // about to replace (which would then be sent again instead).
            if (! hasUndeliveredChoice (*box))
            {
                // Rounded, not truncated: a whole value that comes back from
                // 0..1 a hair below itself still names its own entry.
                const auto value = processor.parameters.convertFrom01 (index, getModelValue (index));
                // Ids start at 1: a model value of 2.9999 rounds to 3 and selects id 4.
                box->setSelectedId (juce::roundToInt (value) + 1, juce::dontSendNotification);
                // Marked as delivered, so the shown value is not taken for a user's choice still
                // in flight.
                deliveredBoxIds[box] = box->getSelectedId();
            }
        }
    }

    if (page == mainPage.get())
    {
        // Runs after the loop so the two routing knobs show the values just written to their
        // target envelope sliders; getRoutingTarget must give a slider for both.
        for (auto* knob : { mainPage->filterDecayReleaseKnob.get(), mainPage->volumeDecayReleaseKnob.get() })
            knob->setValue (mainPage->getRoutingTarget (knob)->getValue(), juce::dontSendNotification);
    }
}

juce::Component* PluginAudioProcessorEditor::getComponentUnderPointer()
{
    // JUCE keeps what lies under the pointer from the last mouse event, placed
    // where the window was then. A window that opens under a resting pointer
    // is mapped at the screen's corner for a moment before it moves to its
    // place, so until the pointer moves JUCE holds the component at the
    // pointer's screen position taken as a position in the window (GLIDE RATE
    // for a pointer resting between the oscillator and filter knobs of a
    // centred window). Which of ours it is comes from where the pointer is now.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    // Only a pointer over this editor or one of its descendants counts.
    if (under != this && ! isParentOf (under))
        return nullptr;

    const auto at = getLocalPoint (nullptr, mouse.getScreenPosition()).roundToInt();
    // A point outside the window gives null.
    return contains (at) ? getComponentAt (at) : nullptr;
}

const std::vector<PluginAudioProcessorEditor::PolledControl>& PluginAudioProcessorEditor::getPolledControls (juce::Component& page)
{
    // A page's controls and their names stay as built: they are looked up
    // once, not by name at every poll.
    auto& controls = polledControls[&page];
    // Built on the first request for a page once it has children, then reused. Buttons and boxes
    // without a parameter are left out; sliders are kept whatever their index.
    if (controls.empty() && page.getNumChildComponents() > 0)
    {
        for (auto* child : page.getChildren())
        {
            const int index = getParameterFromName (child);

            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                controls.push_back ({ index, slider, nullptr, nullptr });
            else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && index >= 0)
                controls.push_back ({ index, nullptr, button, nullptr });
            else if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && index >= 0)
                controls.push_back ({ index, nullptr, nullptr, box });
        }
    }
    return controls;
}

void PluginAudioProcessorEditor::updatePopValue (juce::Component* componentUnderMouse)
{
    auto* page = getCurrentSoundPage();
    juce::Slider* knob = nullptr;

    // The mouse may be over a part of the knob rather than the knob itself.
    for (auto* c = componentUnderMouse; c != nullptr && c != this; c = c->getParentComponent())
    {
        // Climbs from the component under the pointer to the direct child of the current page; a
        // child that is not a slider gives no knob.
        if (c->getParentComponent() == page)
        {
            knob = dynamic_cast<juce::Slider*> (c);
            break;
        }
    }

    // Its text is in a system font: until the font folders have been read
    // on their thread, looking one up here would read them on this one.
    const int index = knob != nullptr ? getBoundParameter (knob) : -1;
    if (index < 0 || ! SystemFontScan::isDone())
    {
        popValue->setVisible (false);
        return;
    }

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    popValue->setText (processor.getParameterText (index), juce::dontSendNotification);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto knobInEditor = getLocalArea (page, knob->getBounds());
    // At least 60 pixels wide, else text width plus 8: a text 70 pixels wide gives a 78-pixel box,
    // centred on the knob and overlapping its bottom edge by 4 pixels.
    const int width = juce::jmax (60, popValue->getFont().getStringWidth (popValue->getText()) + 8);
    popValue->setBounds (knobInEditor.getCentreX() - width / 2, knobInEditor.getBottom() - 4, width, 15);
    // Raised so it lies above the pages and the top bar.
    popValue->toFront (false);
    popValue->setVisible (true);
}
