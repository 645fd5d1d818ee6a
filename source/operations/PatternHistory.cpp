/*
 * Keeps undo and redo history as whole copies of the note list. Edits call pushUndo first. Undo
 * and redo move the current notes onto the opposite stack, restore a snapshot and republish it.
 */
#include "processor/PluginProcessor.h"

void VelmarinoAudioProcessor::pushUndo()
{
    undoStack.push_back (notes);
    // Past maxUndoLevels the oldest snapshot is dropped.
    if ((int) undoStack.size() > maxUndoLevels)
        undoStack.erase (undoStack.begin());
    // A fresh edit makes redo history stale.
    redoStack.clear();
}

void VelmarinoAudioProcessor::undo()
{
    if (undoStack.empty())
        return;

    redoStack.push_back (notes);
    notes = std::move (undoStack.back());
    undoStack.pop_back();
    publishPattern();
}

void VelmarinoAudioProcessor::redo()
{
    if (redoStack.empty())
        return;

    undoStack.push_back (notes);
    notes = std::move (redoStack.back());
    redoStack.pop_back();
    publishPattern();
}

bool VelmarinoAudioProcessor::canUndo() const { return ! undoStack.empty(); }
bool VelmarinoAudioProcessor::canRedo() const { return ! redoStack.empty(); }
