/*
 * ExportDesktop passes each desktop call straight to the framework, and ExportActions makes every
 * such call through its desktop pointer. An export finds the folder from application data plus the
 * processor's name and picks a free timestamped file. The processor writes the file, and its path
 * is accepted only if the file exists. The click, drag-start and release handlers share the
 * editor's flag so that the click ending a drag export does not export a second time. The last
 * written path is kept for "Open Folder".
 */
#include "widgets/ExportActions.h"

//==============================================================================
juce::File ExportDesktop::getApplicationDataFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void ExportDesktop::performExternalFileDrag (const juce::StringArray& files, juce::Component* sourceComponent)
{
    // false asks for a copy, not a move. No completion callback is given.
    juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, sourceComponent, nullptr);
}

void ExportDesktop::revealToUser (const juce::File& fileOrFolder)
{
    fileOrFolder.revealToUser();
}

juce::Time ExportDesktop::getCurrentTime() const
{
    return juce::Time::getCurrentTime();
}

//==============================================================================
ExportActions::ExportActions (const VelmarinoAudioProcessor& processorToExport,
                              juce::String& lastExportedFileToUse,
                              bool& exportDragFlagToUse)
    : processor (processorToExport),
      lastExportedFile (lastExportedFileToUse),
      exportDragFlag (exportDragFlagToUse)
{
}

juce::File ExportActions::getExistingApplicationDataFolder() const
{
    const auto base = desktop->getApplicationDataFolder();

    // A missing or unnamed folder yields a default File, which the callers compare against to
    // refuse work.
    if (base.getFullPathName().isEmpty() || ! base.exists())
        return {};

    return base;
}

juce::File ExportActions::getExportFolder() const
{
    const auto base = desktop->getApplicationDataFolder();

    if (base.getFullPathName().isEmpty())
        return {};

    auto name = processor.getName();

    // This name is used when the processor reports none.
    if (name.isEmpty())
        name = "Velmarino";

    return base.getChildFile (name);
}

juce::String ExportActions::makeExportFileName (juce::Time localTime)
{
    return "sequencer_export_" + localTime.formatted ("%Y%m%d_%H%M%S") + ".mid";
}

juce::File ExportActions::findFreeExportFile (const juce::File& folder, juce::Time localTime)
{
    const auto name = makeExportFileName (localTime);
    auto file = folder.getChildFile (name);

    // If "..._143005.mid" exists, "..._143005_2.mid" is tried, then _3, and so on until a name is
    // free. The suffix goes before the last ".mid".
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (name.upToLastOccurrenceOf (".mid", false, false) + "_" + juce::String (number) + ".mid");

    return file;
}

juce::String ExportActions::exportMidiFile (MidiExportMode mode) const
{
    // The application-data folder itself must exist; only the export folder below it is created on
    // demand.
    if (getExistingApplicationDataFolder() == juce::File())
        return {};

    const auto folder = getExportFolder();

    // The result of createDirectory is not checked here. If it fails, the processor cannot write
    // the file and the existence check below returns an empty string.
    if (! folder.exists())
        folder.createDirectory();

    // All instances in a host export on its one message thread, so no other
    // export can take the free name before it is written.
    const auto file = findFreeExportFile (folder, desktop->getCurrentTime());

    const auto result = processor.writeMidiFile (file.getFullPathName(), mode);

    if (result.isNotEmpty() && juce::File (result).existsAsFile())
        return result;

    return {};
}

void ExportActions::onExportClick (MidiExportMode mode)
{
    // The button's base mouseUp runs onClick before onMouseRelease. So after a drag this click
    // sees the flag still set, clears it and skips a second export.
    if (exportDragFlag)
    {
        exportDragFlag = false;
        return;
    }

    // A failed export replaces the remembered path with an empty string.
    lastExportedFile = exportMidiFile (mode);
}

void ExportActions::onExportDragStart (MidiExportMode mode, juce::Component* sourceComponent)
{
    // The flag is set before exporting, so the closing click is ignored even when this export
    // fails.
    exportDragFlag = true;

    const auto path = exportMidiFile (mode);

    // A failed drag export keeps the previously remembered path.
    if (path.isEmpty())
        return;

    lastExportedFile = path;

    if (juce::File (path).existsAsFile())
        desktop->performExternalFileDrag (juce::StringArray (path), sourceComponent);
}

void ExportActions::openExportFolder()
{
    if (getExistingApplicationDataFolder() == juce::File())
        return;

    if (lastExportedFile.isNotEmpty())
    {
        const juce::File last (lastExportedFile);

        // The last export's folder is revealed only while both the file and its folder still
        // exist; otherwise the export folder is used.
        if (last.existsAsFile() && last.getParentDirectory().exists())
        {
            desktop->revealToUser (last.getParentDirectory());
            return;
        }
    }

    const auto folder = getExportFolder();

    if (folder.getFullPathName().isEmpty())
        return;

    if (folder.exists())
    {
        desktop->revealToUser (folder);
        return;
    }

    // A missing export folder is revealed only after it was created successfully.
    if (folder.createDirectory().wasOk() && folder.exists())
        desktop->revealToUser (folder);
}
