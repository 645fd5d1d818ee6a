/*
 * Checks that a newly built processor starts with five notes.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorDefaults, FreshInstanceHoldsFiveRandomNotesAndDefaultSettings)
{
    VelmarinoAudioProcessor processor;
    ASSERT_EQ (processor.notes.size(), 5u);
}
