#include "widgets/DraggableExportButton.h"

DraggableExportButton::DraggableExportButton (const juce::String& name) : juce::TextButton (name) {}
DraggableExportButton::~DraggableExportButton() = default;
void DraggableExportButton::mouseDown (const juce::MouseEvent& e) { juce::TextButton::mouseDown (e); }
void DraggableExportButton::mouseDrag (const juce::MouseEvent& e) { juce::TextButton::mouseDrag (e); }
void DraggableExportButton::mouseUp (const juce::MouseEvent& e) { juce::TextButton::mouseUp (e); }
