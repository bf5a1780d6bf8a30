#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/ComboboxDigitalFont.h"
#include "editor/ComboboxDigitalFontBig.h"
#include "editor/ComboboxFuturaFont.h"
#include "librarian/LatestWorkThread.h"
#include "librarian/PresetSelectorLists.h"
#include "model/EditorHooks.h"
#include "model/SysexReader.h"

#include <atomic>
#include <map>
#include <optional>
#include <vector>

class PluginAudioProcessor;
class PanelUnderTheWood;
class PanelExtended;
class PanelSorvanta;
class PanelPreferences;
class PanelLibrarian;
class MidiLed;
class InstancePipeProbe;

/** The editor window: a top bar with selectors and page buttons over five
    stacked pages. Which page is seen depends only on the stacking order (and,
    for the librarian, on its visibility).

    Every control of the sound pages named like a parameter is bound to it by
    that name: user changes go to the model as host-notifying changes, and a
    50 ms poll shows the model's values without notification, so nothing the
    poll sets is ever sent back. */
class PluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::MultiTimer,
                                   public juce::ChangeListener,
                                   public juce::Label::Listener,
                                   public juce::InterprocessConnection,
                                   public juce::ComboBox::Listener,
                                   public juce::Button::Listener,
                                   public juce::Slider::Listener,
                                   public EditorHooks
{
public:
    explicit PluginAudioProcessorEditor (PluginAudioProcessor& processor);
    ~PluginAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void timerCallback (int timerID) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    void switchEditorPanel (int page);
    void setTooltipsActive (bool active);

    /** How long the mouse rests on a control before its tooltip shows. */
    int getTooltipDelay() const noexcept                { return tooltipDelay; }

    /** The poll: shows the model's values on the current sound page. */
    void updateParametersFromFilter();

    /** Whether the editor's first frame has been drawn and handed to the
        window system: what it did not need has been started since. */
    bool hasShownFirstFrame() const noexcept            { return firstFrameShown.load(); }

    /** Refills the category and preset selectors when the library changed
        (the selector folder is listed on a thread of its own; the selectors
        keep what they show until the listing is in), and shows the current
        preset in them when it changed. */
    void updateCategoryAndPresetSelectors();

    /** Whether a listing of the selector folder has not been shown yet. */
    bool isListingSelectorFolder() const noexcept       { return selectorLister.isBusy(); }

    /** What the selectors list, with each preset's item id. */
    const PresetSelectorLists& getSelectorLists() const noexcept   { return selectorLists; }

    /** Shows the value of the knob under the mouse just below it, or hides
        the value label when the mouse is over no bound knob of the current
        page. Called by every poll with the component the mouse is over. */
    void updatePopValue (juce::Component* componentUnderMouse);

    /** The component of this editor that the pointer is over now, as the poll
        hands it to updatePopValue; nullptr when the pointer is elsewhere. */
    juce::Component* getComponentUnderPointer();

    //==============================================================================
    // EditorHooks
    void startPreferencesRefresh() override;
    void releaseModeChanged() override;

    //==============================================================================
    /** Starts decoding the pictures off the message thread, those of the
        first frame (the main page) first; call it as soon as an editor is
        known to come. */
    static void prefetchArtwork();

    /** The pipe every plug-in editor holds and the standalone looks for.
        Message thread only; tests running side by side each use their own. */
    static juce::String getInstancePipeName();
    static void setInstancePipeName (const juce::String& name);

    int getCurrentPage() const noexcept                 { return currentPage; }
    PanelSorvanta* getMainPage() const noexcept         { return mainPage.get(); }
    PanelUnderTheWood* getUnderTheWoodPage() const noexcept { return underTheWoodPage.get(); }
    PanelExtended* getExtendedPage() const noexcept     { return extendedPage.get(); }
    PanelPreferences* getPreferencesPage() const noexcept { return preferencesPage.get(); }
    PanelLibrarian* getLibrarianPage() const noexcept   { return librarianPage.get(); }
    juce::Label* getPopValue() const noexcept           { return popValue.get(); }

private:
    /** The page the poll and the LEDs follow: the last sound page chosen. */
    juce::Component* getCurrentSoundPage() const;
    MidiLed* getCurrentLed (bool outgoing) const;

    /** The parameter a control edits: its own by name, or for a routing knob
        that of the envelope slider it edits now; -1 for none. */
    int getBoundParameter (juce::Component* control) const;
    int getParameterFromName (const juce::Component* control) const;
    void sendParameterValue (int index, float realValue);
    void beginGesture (int index);
    void endGesture (int index);
    float getModelValue (int index) const;

    /** The poll's part for the controls: the model's values on the current
        sound page's knobs, switches and boxes. */
    void showModelValues();

    /** A sound page's controls the poll sets, with their parameters (-1 for
        a slider without one: the poll still sets its drag style). */
    struct PolledControl
    {
        int parameter;
        juce::Slider* slider;
        juce::Button* button;
        juce::ComboBox* box;
    };
    const std::vector<PolledControl>& getPolledControls (juce::Component& page);

    /** Applies the tooltip setting when it differs from the one applied
        (the first time always). */
    void followTooltipSetting();
    void setTooltipDelay (int milliseconds);

    void stepSelector (juce::ComboBox& selector, int step);
    bool hasUndeliveredChoice (juce::ComboBox& box) const;


    // The top bar's selectors, save, save as and rename.
    void listSelectorFolder (const juce::File& folder);
    void showSelectorListing (std::vector<PresetSelectorLists::Entry> entries, juce::StringArray categoryNames);
    void fillPresetSelector();
    void showCurrentPresetInSelectors();
    void categoryChosen();
    void presetChosen();
    void loadAndSend (const juce::File& presetFile);
    void savePreset();
    void savePresetAs();
    void savePresetAs (const juce::File& chosen);
    void renameCurrentPreset (const juce::String& name);
    void openPresetRename();
    bool isBankSelectorFolder() const;

    /** The preset the top bar shows: the loaded file's, or the current sound. */
    SysexReader shownPreset() const;
    void probeInstancePipe();
    void pluginEditorFound();
    bool isStandalone() const;

    PluginAudioProcessor& processor;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    int tooltipDelay = 700;   // as given to tooltipWindow, which does not tell
    juce::Font preferencesLabelFont;
    ComboboxFuturaFont comboboxFuturaFont;
    ComboboxDigitalFontBig comboboxDigitalFontBig;
    ComboboxDigitalFont comboboxDigitalFont;

    juce::String selectedCategory;
    int normalDragSensitivity = 100, fineDragSensitivity = 400;
    bool categoryBeingChosen = false;
    int currentPage = 0;

    // Children, in construction and stacking order.
    std::unique_ptr<juce::ComboBox> categorySelector_k;
    std::unique_ptr<juce::Label> categorySelectorLabel_l;
    std::unique_ptr<juce::ComboBox> presetSelector_k;
    std::unique_ptr<juce::Label> presetSelectorLabel_l;
    std::unique_ptr<PanelUnderTheWood> underTheWoodPage;
    std::unique_ptr<PanelExtended> extendedPage;
    std::unique_ptr<PanelSorvanta> mainPage;
    std::unique_ptr<PanelPreferences> preferencesPage;
    std::unique_ptr<PanelLibrarian> librarianPage;
    std::unique_ptr<juce::Label> popValue;
    std::unique_ptr<juce::ImageButton> openPrefs_k;
    std::unique_ptr<juce::ImageButton> openLibrarian_k;
    std::unique_ptr<juce::ImageButton> showSorvanta_k;
    std::unique_ptr<juce::ImageButton> showUnderTheWood_k;
    std::unique_ptr<juce::ImageButton> showExtended_k;
    std::unique_ptr<juce::ImageButton> categoryIncrement_k;
    std::unique_ptr<juce::ImageButton> categoryDecrement_k;
    std::unique_ptr<juce::ImageButton> saveButton;
    std::unique_ptr<juce::ImageButton> saveAsButton;
    std::unique_ptr<juce::ImageButton> presetIncrement_k;
    std::unique_ptr<juce::ImageButton> presetDecrement_k;

    juce::Image backgroundImage;

    /** The hint shown until a MIDI output has been chosen; it deletes itself
        after use, so only a weak pointer is kept. */
    juce::Component::SafePointer<juce::BubbleMessageComponent> firstStartHint;
    bool firstStartHintPending = false;
    void showFirstStartHint();

    /** The first paint has happened (message thread), and its frame has
        been handed to the window system (read by the MIDI thread too). */
    bool firstFrameDrawn = false;
    std::atomic<bool> firstFrameShown { false };
    void startWhatTheFirstFrameDidNotNeed();

    /** The standalone's look for a plug-in editor (timer 3); none in a plug-in. */
    std::unique_ptr<InstancePipeProbe> instancePipeProbe;

    /** The id each bound box showed when the poll last set it or last told
        the editor of a change: a box that shows another has a choice on its
        way to the editor. */
    std::map<juce::ComboBox*, int> deliveredBoxIds;

    /** Sliders whose drag opened a gesture, with the parameter it was opened
        for, so the drag closes the same gesture whatever happens meanwhile. */
    std::map<juce::Slider*, int> openGestures;

    std::map<juce::Component*, std::vector<PolledControl>> polledControls;
    std::optional<bool> tooltipsApplied;

    PresetSelectorLists selectorLists;
    LatestWorkThread selectorLister { "Selector listing" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
