#pragma once

// The command line of the seed writers: one argument, the folder to fill.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <optional>

// The folder named on the command line, made if missing; nothing (and a
// message) when the command line is wrong or the folder cannot be made.
inline std::optional<juce::File> seedFolderFromCommandLine (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return std::nullopt;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot make the folder %s\n", folder.getFullPathName().toRawUTF8());
        return std::nullopt;
    }
    return folder;
}
