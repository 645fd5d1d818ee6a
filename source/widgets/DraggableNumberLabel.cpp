#include "widgets/DraggableNumberLabel.h"

DraggableNumberLabel::DraggableNumberLabel() {}
DraggableNumberLabel::~DraggableNumberLabel() = default;
void DraggableNumberLabel::mouseDown (const juce::MouseEvent&) {}
void DraggableNumberLabel::mouseDrag (const juce::MouseEvent&) {}
void DraggableNumberLabel::mouseUp (const juce::MouseEvent&) {}
void DraggableNumberLabel::mouseDoubleClick (const juce::MouseEvent&) {}
void DraggableNumberLabel::paint (juce::Graphics&) {}
void DraggableNumberLabel::setRange (double, double, double) {}
void DraggableNumberLabel::setValue (double, juce::NotificationType) {}
void DraggableNumberLabel::setDefaultValue (double) {}
void DraggableNumberLabel::setFontHeight (float) {}
void DraggableNumberLabel::setCaption (const juce::String&) {}
void DraggableNumberLabel::enableNoteNameDisplay() {}
double DraggableNumberLabel::clampToRange (double x) const noexcept { return x; }
void DraggableNumberLabel::updateText() {}
