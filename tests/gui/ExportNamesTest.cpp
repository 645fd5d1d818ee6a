// Exports never replace a file: exports made within the same second, through
// the editor's buttons, each get a file of their own with their own contents.

#include "EditorTestSupport.h"

using namespace editor_test;

namespace
{
// The desktop with a clock that stands still, so that every export of a test
// falls into the same second.
struct StoppedClockDesktop : RecordingDesktop
{
    // The clock stands at 250 ms into 23:59:59 on 31 January 2024, since months count from 0.
    // Tests move it by assigning now.
    juce::Time now { 2024, 0, 31, 23, 59, 59, 250, true };
    juce::Time getCurrentTime() const override { return now; }
};

// Every export in that second tries this name first.
const juce::String firstName = "sequencer_export_20240131_235959.mid";

// Reports a read failure together with the path, and returns whatever was loaded: an empty block
// if nothing.
juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    return data;
}
} // namespace

class ExportNames : public EditorFixture
{
protected:
    void SetUp() override
    {
        desktop.applicationDataFolder = appData.folder;
        // The main and bass exports of this pattern differ, which the first test asserts before
        // relying on it.
        setPattern (*processor, { makeNote (60, 0, 4), makeNote (64, 2, 2), makeNote (24, 0, 8), makeNote (31, 4, 1) });
        openEditor().exportActions.setDesktop (desktop);
    }

    juce::File exportFolder() const { return appData.folder.getChildFile ("Velmarino"); }

    // The bytes the writer gives for the pattern, written elsewhere.
    juce::MemoryBlock writtenAlone (MidiExportMode mode)
    {
        // Writes straight through the processor into a second temporary folder, giving the bytes
        // each mode must produce. The file name depends on the mode, so both can be kept side by
        // side.
        const auto file = elsewhere.folder.getChildFile (mode == MidiExportMode::mainNotes ? "main.mid" : "bass.mid");
        // The writer returns the path it wrote to.
        EXPECT_EQ (processor->writeMidiFile (file.getFullPathName(), mode), file.getFullPathName());
        return contentsOf (file);
    }

    TemporaryFolder appData, elsewhere;
    StoppedClockDesktop desktop;
};

TEST_F (ExportNames, ExportsWithinOneSecondEachKeepAFileOfTheirOwn)
{
    const auto mainFile = writtenAlone (MidiExportMode::mainNotes);
    const auto bassFile = writtenAlone (MidiExportMode::bassUpTwoOctaves);
    // The two modes must give different bytes, or a file written in the wrong mode could pass the
    // contents checks below.
    ASSERT_NE (mainFile, bassFile);

    click (editor->mainMidiButton);
    EXPECT_EQ (editor->lastExportedFile, exportFolder().getChildFile (firstName).getFullPathName())
        << "the first export of a second keeps the plain name";

    click (editor->bassMidiButton);
    // In the same second with the plain name taken, the suffix _2 goes before the extension.
    EXPECT_EQ (editor->lastExportedFile, exportFolder().getChildFile ("sequencer_export_20240131_235959_2.mid").getFullPathName());

    // A drag export in the same second is the third file.
    editor->exportActions.onExportDragStart (MidiExportMode::mainNotes);
    EXPECT_EQ (editor->lastExportedFile, exportFolder().getChildFile ("sequencer_export_20240131_235959_3.mid").getFullPathName());
    ASSERT_EQ (desktop.drags.size(), 1u);
    EXPECT_EQ (desktop.drags[0], juce::StringArray (editor->lastExportedFile));

    // Three files show that none of the three exports replaced another.
    EXPECT_EQ (exportFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 3);
    EXPECT_EQ (contentsOf (exportFolder().getChildFile (firstName)), mainFile);
    EXPECT_EQ (contentsOf (exportFolder().getChildFile ("sequencer_export_20240131_235959_2.mid")), bassFile);
    EXPECT_EQ (contentsOf (exportFolder().getChildFile ("sequencer_export_20240131_235959_3.mid")), mainFile);

    // The next second starts again from its plain name.
    desktop.now = desktop.now + juce::RelativeTime::seconds (1.0);
    // Clears the drag flag set by the drag start above. Otherwise the next click would only clear
    // it and write nothing.
    editor->exportActions.onExportRelease();
    click (editor->bassMidiButton);
    EXPECT_EQ (editor->lastExportedFile, exportFolder().getChildFile ("sequencer_export_20240201_000000.mid").getFullPathName());
}

TEST_F (ExportNames, TakenNamesAreSkippedAndWhatHoldsThemIsLeftAlone)
{
    // An export in the stopped second takes the lowest free name: the plain one first, then _2
    // upward. A gap at _2 is used before _4, and a free plain name is used even when _2 exists.
    const struct
    {
        const char* what;
        std::vector<juce::String> taken;   // files already in the export folder; a trailing '/' makes a folder
        juce::String expected;
    } cases[] = {
        { "plain name taken", { firstName }, "sequencer_export_20240131_235959_2.mid" },
        { "plain name and _2 taken", { firstName, "sequencer_export_20240131_235959_2.mid" },
          "sequencer_export_20240131_235959_3.mid" },
        { "a gap is filled first", { firstName, "sequencer_export_20240131_235959_3.mid" },
          "sequencer_export_20240131_235959_2.mid" },
        { "only _2 taken: the plain name is free", { "sequencer_export_20240131_235959_2.mid" }, firstName },
        { "a folder holds the plain name", { firstName + "/" }, "sequencer_export_20240131_235959_2.mid" },
        { "another second's file is no obstacle", { "sequencer_export_20240131_235958.mid" }, firstName },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty export folder that holds only its taken names.
        ASSERT_TRUE (exportFolder().deleteRecursively());
        ASSERT_TRUE (exportFolder().createDirectory());

        for (const auto& name : c.taken)
        {
            if (name.endsWith ("/"))
                ASSERT_TRUE (exportFolder().getChildFile (name.dropLastCharacters (1)).createDirectory());
            else
                ASSERT_TRUE (exportFolder().getChildFile (name).replaceWithText ("kept: " + name));
        }

        click (editor->mainMidiButton);
        EXPECT_EQ (editor->lastExportedFile, exportFolder().getChildFile (c.expected).getFullPathName());
        // The new file must hold exactly the main-note bytes, whatever name it got.
        EXPECT_EQ (contentsOf (juce::File (editor->lastExportedFile)), writtenAlone (MidiExportMode::mainNotes));

        for (const auto& name : c.taken)
        {
            const auto existing = exportFolder().getChildFile (name.trimCharactersAtEnd ("/"));
            if (name.endsWith ("/"))
                EXPECT_TRUE (existing.isDirectory()) << name;
            else
                EXPECT_EQ (existing.loadFileAsString(), "kept: " + name) << name;
        }
        // One entry more than the taken names shows that the export added its file and replaced
        // nothing.
        EXPECT_EQ (exportFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) c.taken.size() + 1);
    }
}
