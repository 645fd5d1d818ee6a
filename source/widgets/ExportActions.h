#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Everything the export actions need from the desktop: where the user's
// application data lives, the system's external file drag, and the system's
// file browser. The base class makes the real calls; tests derive from it to
// watch the calls and to point the exports at a temporary folder.
class ExportDesktop
{
public:
    virtual ~ExportDesktop() = default;

    // The user's application-data folder (the roaming one on Windows).
    virtual juce::File getApplicationDataFolder() const;

    // Hands the files to the operating system as an external drag that
    // copies them (the drop target never moves them).
    virtual void performExternalFileDrag (const juce::StringArray& files, juce::Component* sourceComponent);

    // Shows the file or folder in the system's file browser.
    virtual void revealToUser (const juce::File& fileOrFolder);

    // The local time that names an export.
    virtual juce::Time getCurrentTime() const;
};

// The actions behind "main midi", "bass midi +2oct" and "Open Folder": a click
// writes the pattern as a MIDI file into the export folder, a drag writes it
// and starts an external drag of that file, and "Open Folder" shows the folder.
//
// The two pieces of state the buttons share belong to the editor; the actions
// read and write them through the references given at construction.
// Message thread only.
class ExportActions
{
public:
    ExportActions (const VelmarinoAudioProcessor& processorToExport,
                   juce::String& lastExportedFileToUse,
                   bool& exportDragFlagToUse);

    // Redirects the desktop calls (tests); the real desktop is used otherwise.
    // The desktop must outlive these actions or be replaced before it dies.
    void setDesktop (ExportDesktop& newDesktop) noexcept { desktop = &newDesktop; }
    ExportDesktop& getDesktop() const noexcept { return *desktop; }

    // The folder named after the plug-in inside the application-data folder.
    juce::File getExportFolder() const;

    // "sequencer_export_YYYYMMDD_HHMMSS.mid" for the given local time.
    static juce::String makeExportFileName (juce::Time localTime);

    // The file in `folder` that an export made at `localTime` goes to: the
    // name above, or, when something of that name is already there (an
    // earlier export of the same second), the same name with _2, _3, ...
    // before ".mid", whichever is free first. Exports never replace a file.
    static juce::File findFreeExportFile (const juce::File& folder, juce::Time localTime);

    // Writes the pattern in the given mode into a new file of the export
    // folder; returns the file's full path, or an empty string when no file
    // could be written.
    juce::String exportMidiFile (MidiExportMode mode) const;

    // A click on an export button: ignored (the flag cleared) when it ends a
    // drag export, otherwise an export whose path, or "", is remembered.
    void onExportClick (MidiExportMode mode);

    // A press on an export button turned into a drag: the file is written
    // first, then handed to the system's drag.
    void onExportDragStart (MidiExportMode mode, juce::Component* sourceComponent = nullptr);

    // Any release that ends a press on an export button.
    void onExportRelease() noexcept { exportDragFlag = false; }

    // "Open Folder": shows the last export in its folder, else the export
    // folder, creating it when it does not exist yet.
    void openExportFolder();

private:
    juce::File getExistingApplicationDataFolder() const;

    const VelmarinoAudioProcessor& processor;
    juce::String& lastExportedFile;
    bool& exportDragFlag;

    ExportDesktop systemDesktop;
    ExportDesktop* desktop = &systemDesktop;

    JUCE_DECLARE_NON_COPYABLE (ExportActions)
};
