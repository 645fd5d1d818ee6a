/*
 * Reports a drag at most once per press. mouseDown clears dragStarted, and the first mouseDrag
 * after the mouse has moved sets it and calls onDragStart. mouseUp lets the base button do its
 * click handling, then clears the flag and calls onMouseRelease.
 */
#include "widgets/DraggableExportButton.h"

DraggableExportButton::DraggableExportButton (const juce::String& name)
    : juce::TextButton (name)
{
}

DraggableExportButton::~DraggableExportButton() = default;

void DraggableExportButton::mouseDown (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDown (event);
    dragStarted = false;
}

void DraggableExportButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDrag (event);

    // mouseDrag arrives on every movement. The flag limits onDragStart to one call per press, and
    // the press must have moved before it fires.
    if (onDragStart && event.mouseWasDraggedSinceMouseDown() && ! dragStarted)
    {
        dragStarted = true;
        onDragStart();
    }
}

void DraggableExportButton::mouseUp (const juce::MouseEvent& event)
{
    // The base class runs onClick when the release counts as a click.
    juce::TextButton::mouseUp (event);
    // The flag is cleared after the base class has run onClick, so a click handler can still see
    // whether this press dragged.
    dragStarted = false;

    if (onMouseRelease)
        onMouseRelease();
}
