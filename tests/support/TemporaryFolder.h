#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, removed again with its
// contents at the end of the test. The name is unique per instance, so test
// processes that run side by side never share (or delete) each other's folder.
struct TemporaryFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmarino-test-" + juce::Uuid().toString());

    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
};
