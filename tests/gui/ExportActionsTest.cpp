// The export, drag-out and "Open Folder" actions, on real files in a
// temporary application-data folder, with a desktop that records the drags
// and reveals instead of reaching the system.

#include "EditorTestSupport.h"

#include <regex>

using namespace editor_test;

namespace
{
// One note-on or note-off as read back from a file; tick is compared with ==, which works because
// MIDI file times are whole ticks.
struct ExpectedEvent
{
    bool on;
    int key;
    int velocity;
    double tick;

    bool operator== (const ExpectedEvent& o) const
    {
        return on == o.on && key == o.key && velocity == o.velocity && tick == o.tick;
    }
};

// Lets the test framework print mismatching event lists readably, for example "on 60 v100 @720".
std::ostream& operator<< (std::ostream& os, const ExpectedEvent& e)
{
    return os << (e.on ? "on " : "off ") << e.key << " v" << e.velocity << " @" << e.tick;
}

// Reads the file back through the framework and lists its note events.
std::vector<ExpectedEvent> readNoteEvents (const juce::File& file, int& format, int& tracks, int& ticksPerQuarter)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // Starts at -1 so that a file that fails to read reports -1 rather than a format.
    format = -1;
    EXPECT_TRUE (in.openedOk());
    EXPECT_TRUE (midi.readFrom (in, false, &format));
    tracks = midi.getNumTracks();
    ticksPerQuarter = midi.getTimeFormat();

    std::vector<ExpectedEvent> events;
    // An empty or unreadable file gives no tracks, and returning early avoids asking for track 0.
    // Only track 0 is listed, and times stay in file ticks because they are never converted.
    if (tracks < 1)
        return events;

    for (const auto* holder : *midi.getTrack (0))
    {
        const auto& m = holder->message;
        // Note-offs are recorded with velocity 0 whatever the file holds, so expected offs need no
        // velocity. With the framework's default checks, a note-on of velocity 0 also ends up here
        // as an off.
        if (m.isNoteOn())
            events.push_back ({ true, m.getNoteNumber(), m.getVelocity(), m.getTimeStamp() });
        else if (m.isNoteOff())
            events.push_back ({ false, m.getNoteNumber(), 0, m.getTimeStamp() });
    }
    return events;
}

std::vector<ExpectedEvent> sortedEvents (std::vector<ExpectedEvent> events)
{
    // The sort is stable, so events that share a tick keep the order they are listed in.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
    return events;
}

// makeNote takes pitch, start step and length in steps, as the traced events below show. For
// example, 60 at step 3 for 2 steps becomes ticks 720 to 1200: 240 ticks a step at 960 a quarter.
const std::vector<Note> exportPattern { makeNote (60, 3, 2), makeNote (31, 0, 4), makeNote (29, 8, 1),
                                        makeNote (72, 8, 3), makeNote (12, 30, 4) };

juce::Array<juce::File> filesIn (const juce::File& folder)
{
    // Counts only plain files directly inside the folder; subfolders are neither counted nor
    // searched.
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}
} // namespace

// Gives each test an ExportActions of its own over the fixture's processor. It writes into a
// temporary application-data folder through a recording desktop.
class ExportActionsFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The export folder is derived from this folder, so it must be set before any export.
        desktop.applicationDataFolder = appData.folder;
        setPattern (*processor, exportPattern);
        // The actions write the exported path and the drag flag into these two fields, which the
        // tests then read. They are declared before actions, so they outlive it.
        actions = std::make_unique<ExportActions> (*processor, lastExported, dragFlag);
        actions->setDesktop (desktop);
    }

    // Exports are expected in this fixed subfolder of the application-data folder.
    juce::File exportFolder() const { return appData.folder.getChildFile ("Velmarino"); }

    TemporaryFolder appData;
    RecordingDesktop desktop;
    juce::String lastExported;
    bool dragFlag = false;
    std::unique_ptr<ExportActions> actions;
};

TEST_F (ExportActionsFixture, FileNameAndFolder)
{
    // Months count from 0, so (2024, 0, 31) is 31 January.
    EXPECT_EQ (ExportActions::makeExportFileName (juce::Time (2024, 0, 31, 23, 59, 59, 0, true)),
               "sequencer_export_20240131_235959.mid");
    // Month 6 is July. The 999 milliseconds are dropped, not rounded up to second 08.
    EXPECT_EQ (ExportActions::makeExportFileName (juce::Time (2025, 6, 4, 5, 6, 7, 999, true)),
               "sequencer_export_20250704_050607.mid");
    EXPECT_EQ (actions->getExportFolder(), exportFolder());
    EXPECT_FALSE (exportFolder().exists()) << "nothing is created before an export";
}

TEST_F (ExportActionsFixture, ClickWritesTheMainNotesIntoANewFile)
{
    // The name comes from the clock at the moment of export. Bracketing the click lets a second
    // that ticks over during it still match one of the two names.
    const auto before = juce::Time::getCurrentTime();
    actions->onExportClick (MidiExportMode::mainNotes);
    const auto after = juce::Time::getCurrentTime();

    ASSERT_TRUE (lastExported.isNotEmpty());
    const juce::File file (lastExported);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), exportFolder());
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(), std::regex ("sequencer_export_\\d{8}_\\d{6}\\.mid")));
    EXPECT_TRUE (file.getFileName() == ExportActions::makeExportFileName (before)
                 || file.getFileName() == ExportActions::makeExportFileName (after));
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);
    EXPECT_FALSE (dragFlag);
    EXPECT_TRUE (desktop.drags.empty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // A MIDI file's header chunk alone is 14 bytes: the tag, a length and six bytes of data.
    ASSERT_GE (bytes.getSize(), 14u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "MThd");

    int format = 0, tracks = 0, ticks = 0;
    const auto events = readNoteEvents (file, format, tracks, ticks);
    EXPECT_EQ (format, 1);
    EXPECT_EQ (tracks, 1);
    // 960 ticks a quarter means 240 a step. So 31 at step 0 for 4 steps ends at 960, and 72 at
    // step 8 for 3 steps spans 1920 to 2640. The notes 29 and 12 are left out of this file.
    EXPECT_EQ (ticks, 960);
    // Pitches from 30 up, in time order: 31 (0..4), 60 (3..5), 72 (8..11).
    EXPECT_EQ (events, sortedEvents ({ { true, 31, 100, 0 }, { true, 60, 100, 720 }, { false, 31, 0, 960 },
                                       { false, 60, 0, 1200 }, { true, 72, 100, 1920 }, { false, 72, 0, 2640 } }));
}

TEST_F (ExportActionsFixture, BassExportRaisesTheBassNotesTwoOctaves)
{
    actions->onExportClick (MidiExportMode::bassUpTwoOctaves);
    ASSERT_TRUE (lastExported.isNotEmpty());

    int format = 0, tracks = 0, ticks = 0;
    const auto events = readNoteEvents (juce::File (lastExported), format, tracks, ticks);
    EXPECT_EQ (ticks, 960);
    // Each note is raised by 24. 31 from step 0 for 4 steps gives 55 at 0 to 960. 29 at step 8 for
    // 1 gives 53 at 1920 to 2160. 12 at step 30 for 4 gives 36 at 7200 to 8160. The notes 60 and
    // 72 are left out.
    EXPECT_EQ (events, sortedEvents ({ { true, 55, 100, 0 }, { false, 55, 0, 960 }, { true, 53, 100, 1920 },
                                       { false, 53, 0, 2160 }, { true, 36, 100, 7200 }, { false, 36, 0, 8160 } }));
}

TEST_F (ExportActionsFixture, DragStartWritesOnceThenStartsOneDrag)
{
    juce::TextButton source ("main midi");
    // The source component is handed on to the desktop with the drag, as dragSources shows.
    actions->onExportDragStart (MidiExportMode::mainNotes, &source);

    EXPECT_TRUE (dragFlag);
    ASSERT_TRUE (lastExported.isNotEmpty());
    ASSERT_EQ (desktop.drags.size(), 1u);
    EXPECT_EQ (desktop.drags[0], juce::StringArray (lastExported));
    EXPECT_EQ (desktop.dragSources[0], &source);
    EXPECT_TRUE (juce::File (lastExported).existsAsFile()) << "the file exists before the drag starts";
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);

    // The click that ends the drag writes nothing (the file, removed here,
    // would come back otherwise) and clears the flag.
    const auto dragged = lastExported;
    // Deleting the file makes any rewrite visible, since a new write would put a file back in the
    // folder.
    ASSERT_TRUE (juce::File (dragged).deleteFile());
    actions->onExportClick (MidiExportMode::mainNotes);
    EXPECT_FALSE (dragFlag);
    // The click after a drag leaves the last path as it was.
    EXPECT_EQ (lastExported, dragged);
    EXPECT_EQ (filesIn (exportFolder()).size(), 0);
    EXPECT_EQ (desktop.drags.size(), 1u);

    // The click after it exports again.
    actions->onExportClick (MidiExportMode::mainNotes);
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);
    EXPECT_TRUE (juce::File (lastExported).existsAsFile());
}

TEST_F (ExportActionsFixture, ReleaseAfterADragLetsTheNextClickExport)
{
    actions->onExportDragStart (MidiExportMode::bassUpTwoOctaves);
    ASSERT_TRUE (juce::File (lastExported).deleteFile());
    // The release clears the flag that the drag start set, so the next click is a real export.
    actions->onExportRelease();
    EXPECT_FALSE (dragFlag);

    actions->onExportClick (MidiExportMode::mainNotes);
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);
}

TEST_F (ExportActionsFixture, FailedExportLeavesNoFileAndClearsTheLastPath)
{
    // A plain file where the export folder should be: the folder cannot be
    // made and nothing can be written into it.
    ASSERT_TRUE (exportFolder().replaceWithText ("in the way"));
    // A path set beforehand shows that the failed click empties it.
    lastExported = appData.folder.getChildFile ("earlier.mid").getFullPathName();

    // An export that cannot be written returns an empty path.
    EXPECT_TRUE (actions->exportMidiFile (MidiExportMode::mainNotes).isEmpty());

    actions->onExportClick (MidiExportMode::mainNotes);
    EXPECT_TRUE (lastExported.isEmpty());
    EXPECT_EQ (filesIn (appData.folder).size(), 1) << "only the file in the way";
    EXPECT_TRUE (exportFolder().existsAsFile());

    // A failed drag start starts no drag and keeps the last path.
    lastExported = "/somewhere/else.mid";
    actions->onExportDragStart (MidiExportMode::mainNotes);
    // The flag is set even though the export failed, so the next click would only clear it.
    EXPECT_TRUE (dragFlag);
    EXPECT_TRUE (desktop.drags.empty());
    EXPECT_EQ (lastExported, "/somewhere/else.mid");
}

TEST_F (ExportActionsFixture, MissingApplicationDataFolderExportsNothing)
{
    // The base folder does not exist, and exports must not create it.
    desktop.applicationDataFolder = appData.folder.getChildFile ("missing");

    actions->onExportClick (MidiExportMode::mainNotes);
    EXPECT_TRUE (lastExported.isEmpty());
    EXPECT_FALSE (desktop.applicationDataFolder.exists()) << "the base folder is never created";

    actions->openExportFolder();
    EXPECT_TRUE (desktop.revealed.empty());
    EXPECT_FALSE (desktop.applicationDataFolder.exists());

    // An empty File as the base folder behaves like a missing one: no drag and no reveal.
    desktop.applicationDataFolder = juce::File();
    actions->onExportDragStart (MidiExportMode::mainNotes);
    EXPECT_TRUE (desktop.drags.empty());
    actions->openExportFolder();
    EXPECT_TRUE (desktop.revealed.empty());
}

TEST_F (ExportActionsFixture, OpenFolderCreatesAndRevealsTheFolder)
{
    // With no export made yet, the export folder itself is created and then revealed.
    actions->openExportFolder();
    ASSERT_EQ (desktop.revealed.size(), 1u);
    EXPECT_EQ (desktop.revealed[0], exportFolder());
    EXPECT_TRUE (exportFolder().isDirectory());

    // After an export the last file's folder is shown.
    actions->onExportClick (MidiExportMode::mainNotes);
    actions->openExportFolder();
    ASSERT_EQ (desktop.revealed.size(), 2u);
    EXPECT_EQ (desktop.revealed[1], juce::File (lastExported).getParentDirectory());

    // A last export that has gone falls back to the export folder.
    ASSERT_TRUE (juce::File (lastExported).deleteFile());
    // The reveal falls back to the export folder because the last exported file no longer exists.
    actions->openExportFolder();
    ASSERT_EQ (desktop.revealed.size(), 3u);
    EXPECT_EQ (desktop.revealed[2], exportFolder());
}

//==============================================================================
namespace
{
// Builds a left-button event on c, with c as both event and originating component, pressed at (10,
// 8) at the current time. The click count is 1, and dragged sets whether the event counts as part
// of a drag.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, { 10.0f, 8.0f }, now, 1, dragged };
}
} // namespace

class EditorExportButtons : public ExportActionsFixture
{
protected:
    // The editor has its own ExportActions, separate from the fixture's actions. It is pointed at
    // the same recording desktop so that drags and reveals are recorded in one place.
    void SetUp() override
    {
        ExportActionsFixture::SetUp();
        openEditor().exportActions.setDesktop (desktop);
    }
};

TEST_F (EditorExportButtons, ClickOnMainMidiExportsAndOpenFolderShowsIt)
{
    click (editor->mainMidiButton);
    ASSERT_TRUE (editor->lastExportedFile.isNotEmpty());
    EXPECT_EQ (juce::File (editor->lastExportedFile).getParentDirectory(), exportFolder());

    int format = 0, tracks = 0, ticks = 0;
    // Six events: an on and an off for each of the three main notes 31, 60 and 72.
    EXPECT_EQ (readNoteEvents (juce::File (editor->lastExportedFile), format, tracks, ticks).size(), 6u);

    click (editor->openFolderButton);
    ASSERT_EQ (desktop.revealed.size(), 1u);
    EXPECT_EQ (desktop.revealed[0], exportFolder());
}

TEST_F (EditorExportButtons, DragFromBassMidiThenRelease)
{
    auto& button = editor->bassMidiButton;

    button.mouseDown (mouseEventOn (button, { 10.0f, 8.0f }, false));
    button.mouseDrag (mouseEventOn (button, { 16.0f, 8.0f }, true));
    // A second drag movement in the same press must start no new drag and write no new file.
    button.mouseDrag (mouseEventOn (button, { 40.0f, 30.0f }, true));

    ASSERT_EQ (desktop.drags.size(), 1u) << "one drag per press";
    EXPECT_EQ (desktop.dragSources[0], &button);
    EXPECT_TRUE (editor->exportDragFlag);
    const auto path = editor->lastExportedFile;
    ASSERT_TRUE (juce::File (path).existsAsFile());
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);

    // The bass file: 31 -> 55, 29 -> 53, 12 -> 36.
    int format = 0, tracks = 0, ticks = 0;
    EXPECT_EQ (readNoteEvents (juce::File (path), format, tracks, ticks).size(), 6u);

    ASSERT_TRUE (juce::File (path).deleteFile());
    // The release after the drag clears the editor's flag without writing.
    button.mouseUp (mouseEventOn (button, { 40.0f, 30.0f }, true));
    EXPECT_FALSE (editor->exportDragFlag);
    EXPECT_EQ (filesIn (exportFolder()).size(), 0) << "the release writes no second file";

    click (button);
    EXPECT_EQ (filesIn (exportFolder()).size(), 1) << "a click after the release exports";
}

TEST_F (EditorExportButtons, ClickThatEndsADragWritesNothing)
{
    auto& button = editor->mainMidiButton;

    button.mouseDown (mouseEventOn (button, { 10.0f, 8.0f }, false));
    button.mouseDrag (mouseEventOn (button, { 18.0f, 8.0f }, true));
    ASSERT_EQ (desktop.drags.size(), 1u);
    const auto path = editor->lastExportedFile;
    ASSERT_TRUE (juce::File (path).deleteFile());

    // No release reaches the button; the next click, on either export
    // button, only clears the flag.
    click (editor->bassMidiButton);
    // The flag is one for the whole editor, so a drag started on main midi is ended by a click on
    // bass midi.
    EXPECT_FALSE (editor->exportDragFlag);
    EXPECT_EQ (filesIn (exportFolder()).size(), 0);
    EXPECT_EQ (editor->lastExportedFile, path);

    click (editor->bassMidiButton);
    EXPECT_EQ (filesIn (exportFolder()).size(), 1);
    EXPECT_TRUE (juce::File (editor->lastExportedFile).existsAsFile());
}

TEST_F (EditorExportButtons, FailedClickClearsTheLastExport)
{
    click (editor->mainMidiButton);
    ASSERT_TRUE (editor->lastExportedFile.isNotEmpty());

    // The earlier export's folder is removed first so that a plain file can take its place.
    ASSERT_TRUE (exportFolder().deleteRecursively());
    ASSERT_TRUE (exportFolder().replaceWithText ("in the way"));

    click (editor->mainMidiButton);
    EXPECT_TRUE (editor->lastExportedFile.isEmpty());
    EXPECT_TRUE (exportFolder().existsAsFile());
}
