/*
 * Checks only that the GUI tests can start the framework's message manager.
 */
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

TEST (GuiEnvironment, MessageManagerStarts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}
