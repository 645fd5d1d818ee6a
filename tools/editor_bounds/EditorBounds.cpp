// VelmarinoEditorBounds: where every control of the plug-in's window lies.
//
//   VelmarinoEditorBounds OUT.json [--size compact|large] [--state FILE] [--png OUT.png]
//
// Builds the plug-in's real editor from the plug-in's shared code (the same
// classes the .vst3 is built from), restores a saved state first when one is
// given, switches to the large window through its size button like a user,
// and writes each child component of the window with its member name, kind,
// text as shown and bounds in window pixels. `--png` also writes the editor as
// it paints itself, so a caller can check that these bounds belong to a
// snapshot taken through VST3.
//
// A separate program, not a command of VelmarinoHost: a VST3 host sees the
// plug-in's window only as a foreign X window, and the plug-in's components
// live in its own copy of the framework, which VST3 gives no way to walk.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

namespace
{
// Every error ends the program here with status 1, so callers need no error paths of their own.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "VelmarinoEditorBounds: " << message << std::endl;
    std::exit (1);
}

// Posts a marker callback and runs the message loop 1 ms at a time until the marker has run, so
// that messages posted before it have been handled. The limit of 2000 passes stops the program
// instead of letting it hang.
void dispatchPendingMessages()
{
    // The flag is shared with the callback, so the callback never writes to a local that has gone
    // out of scope.
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    for (int i = 0; i < 2000 && ! *done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    if (! *done)
        fail ("the message queue did not drain");
}

// Every child of the window under the name of the editor member that holds it.
std::vector<std::pair<juce::String, juce::Component*>> namedControls (VelmarinoAudioProcessorEditor& e)
{
    // run() fails when the window has a child missing from this table, so every control the editor
    // adds must be listed here.
    std::vector<std::pair<juce::String, juce::Component*>> controls {
        { "gridViewport", &e.gridViewport },
        { "zoomInButton", &e.zoomInButton },             { "zoomOutButton", &e.zoomOutButton },
        { "shiftLeftButton", &e.shiftLeftButton },       { "shiftRightButton", &e.shiftRightButton },
        { "randomNotesLabel", &e.randomNotesLabel },     { "noteLengthBox", &e.noteLengthBox },
        { "newButton", &e.newButton },                   { "addButton", &e.addButton },
        { "thinButton", &e.thinButton },                 { "timingButton", &e.timingButton },
        { "noteCountField", &e.noteCountField },
        { "randomizePitchesButton", &e.randomizePitchesButton },
        { "bassPitchButton", &e.bassPitchButton },       { "bassTimingButton", &e.bassTimingButton },
        { "clearBassButton", &e.clearBassButton },       { "duplicateButton", &e.duplicateButton },
        { "bassNoteButton", &e.bassNoteButton },
        { "var1Button", &e.var1Button },                 { "var2Button", &e.var2Button },
        { "var3Button", &e.var3Button },                 { "var4Button", &e.var4Button },
        { "doubleLoopButton", &e.doubleLoopButton },     { "clearMainButton", &e.clearMainButton },
        { "undoButton", &e.undoButton },                 { "redoButton", &e.redoButton },
        { "keepButton", &e.keepButton },
        { "loopLengthField", &e.loopLengthField },       { "loopLengthLabel", &e.loopLengthLabel },
        { "viewSizeLabel", &e.viewSizeLabel },           { "rowHeightField", &e.rowHeightField },
        { "scaleKeyLabel", &e.scaleKeyLabel },           { "synthGroup", &e.synthGroup },
        { "scaleBox", &e.scaleBox },                     { "keyBox", &e.keyBox },
        { "maxLabel", &e.maxLabel },                     { "maxNoteField", &e.maxNoteField },
        { "octaveUpButton", &e.octaveUpButton },         { "octaveDownButton", &e.octaveDownButton },
        { "minLabel", &e.minLabel },                     { "minNoteField", &e.minNoteField },
        { "waveformBox", &e.waveformBox },
        { "attackLabel", &e.attackLabel },   { "attackField", &e.attackField },   { "attackSlider", &e.attackSlider },
        { "decayLabel", &e.decayLabel },     { "decayField", &e.decayField },     { "decaySlider", &e.decaySlider },
        { "sustainLabel", &e.sustainLabel }, { "sustainField", &e.sustainField }, { "sustainSlider", &e.sustainSlider },
        { "releaseLabel", &e.releaseLabel }, { "releaseField", &e.releaseField }, { "releaseSlider", &e.releaseSlider },
        { "pitchShiftLabel", &e.pitchShiftLabel },       { "pitchShiftField", &e.pitchShiftField },
        { "volumeLabel", &e.volumeLabel },               { "volumeField", &e.volumeField },
        { "muteLabel", &e.muteLabel },                   { "muteToggle", &e.muteToggle },
        { "mainMidiButton", &e.mainMidiButton },         { "bassMidiButton", &e.bassMidiButton },
        { "openFolderButton", &e.openFolderButton },
        { "versionLabel", &e.versionLabel },             { "sizeButton", &e.sizeButton },
    };

    // Slot buttons are named by their index, since they live in one container.
    for (size_t i = 0; i < e.slotButtons.size(); ++i)
        controls.emplace_back ("slotButtons[" + juce::String ((int) i) + "]", &e.slotButtons[i]);

    return controls;
}

// The framework class a control is made from, and the text it shows.
std::pair<juce::String, juce::String> kindAndText (juce::Component& c)
{
    // The more specific classes are tested first, for example ToggleButton before Button, because
    // a ToggleButton is also a Button. Every other Button is reported as TextButton.
    if (auto* field = dynamic_cast<DraggableNumberLabel*> (&c))  return { "DraggableNumberLabel", field->getText() };
    if (auto* label = dynamic_cast<juce::Label*> (&c))           return { "Label", label->getText() };
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))   return { "ToggleButton", toggle->getButtonText() };
    if (auto* button = dynamic_cast<juce::Button*> (&c))         return { "TextButton", button->getButtonText() };
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))          return { "ComboBox", box->getText() };
    if (auto* group = dynamic_cast<juce::GroupComponent*> (&c))  return { "GroupComponent", group->getText() };
    // A slider's text is its current value formatted the way the slider shows it.
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))         return { "Slider", slider->getTextFromValue (slider->getValue()) };
    if (dynamic_cast<juce::Viewport*> (&c) != nullptr)           return { "Viewport", {} };
    return { "Component", {} };
}

int run (const juce::StringArray& args)
{
    // The output path must come first. A leading "-" means an option was given in its place.
    if (args.isEmpty() || args[0].startsWith ("-"))
        fail ("usage: VelmarinoEditorBounds OUT.json [--size compact|large] [--state FILE] [--png OUT.png]");

    const auto jsonFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    bool large = false;
    juce::File stateFile, pngFile;

    // Options come in pairs. A trailing option without a value, an unknown option or a --size
    // other than compact or large ends the program.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto option = args[i];
        if (i + 1 >= args.size())
            fail ("option " + option + " needs a value");
        const auto value = args[++i];

        if (option == "--size" && (value == "compact" || value == "large"))  large = value == "large";
        else if (option == "--state")  stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--png")    pngFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else fail ("bad option " + option + " " + value);
    }

    // Initialises the framework's GUI and message system, which the components and message loop
    // below need. It lives until run() returns.
    juce::ScopedJuceInitialiser_GUI gui;
    VelmarinoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The state is restored before the editor is created, so the editor is built from the restored
    // settings.
    if (stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! stateFile.loadFileAsData (state))
            fail ("cannot read state file " + stateFile.getFullPathName());
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<VelmarinoAudioProcessorEditor*> (created.get());
    if (editor == nullptr)
        fail ("the processor made no Velmarino editor");
    // Lets the editor's posted messages run before any bounds are read.
    dispatchPendingMessages();

    if (large)
    {
        // Resizes through the button, as a user would, and then checks that the window really
        // reached the wide width.
        editor->sizeButton.triggerClick();
        dispatchPendingMessages();
        if (editor->getWidth() != VelmarinoAudioProcessorEditor::wideWidth)
            fail ("the size button did not widen the window");
    }

    const auto controls = namedControls (*editor);
    std::map<juce::Component*, juce::String> memberOf;
    for (const auto& [member, component] : controls)
        memberOf[component] = member;

    juce::Array<juce::var> list;
    // Only the editor's direct children are listed, and their bounds are relative to the editor.
    for (auto* child : editor->getChildren())
    {
        const auto found = memberOf.find (child);
        if (found == memberOf.end())
            fail ("a child of the window is not named here: add it to namedControls");

        const auto [kind, text] = kindAndText (*child);
        const auto b = child->getBounds();
        // The var takes ownership of the reference-counted object.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("member", found->second);
        entry->setProperty ("kind", kind);
        entry->setProperty ("name", child->getName());
        entry->setProperty ("text", text);
        entry->setProperty ("visible", child->isVisible());
        entry->setProperty ("bounds", juce::Array<juce::var> { b.getX(), b.getY(), b.getWidth(), b.getHeight() });
        list.add (juce::var (entry));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("width", editor->getWidth());
    root->setProperty ("height", editor->getHeight());
    root->setProperty ("controls", list);

    if (! jsonFile.replaceWithText (juce::JSON::toString (juce::var (root))))
        fail ("cannot write " + jsonFile.getFullPathName());

    if (pngFile != juce::File())
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        // juce::FileOutputStream writes at the end of an existing file, so the old file is deleted
        // first.
        pngFile.deleteFile();
        juce::FileOutputStream out (pngFile);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            fail ("cannot write " + pngFile.getFullPathName());
    }

    // The editor is destroyed before the processor, and the queue is drained so that any message
    // posted during destruction runs while the framework is still initialised.
    created.reset();
    dispatchPendingMessages();
    std::cout << jsonFile.getFullPathName() << " " << list.size() << " controls" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Skips the program name and reads each argument as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
