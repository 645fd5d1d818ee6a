#include "widgets/SequencerComponent.h"

SequencerComponent::SequencerComponent (VelmarinoAudioProcessor& processorToEdit)
    : processor (processorToEdit)
{
    startTimer (timerIntervalMs);
}

SequencerComponent::~SequencerComponent() { stopTimer(); }

void SequencerComponent::mouseDown (const juce::MouseEvent&) {}
void SequencerComponent::mouseDrag (const juce::MouseEvent&) {}
void SequencerComponent::mouseUp (const juce::MouseEvent&) {}
void SequencerComponent::mouseDoubleClick (const juce::MouseEvent&) {}
void SequencerComponent::paint (juce::Graphics&) {}
void SequencerComponent::resized() {}
void SequencerComponent::timerCallback() { repaint(); }
void SequencerComponent::setHorizontalZoom (float) {}
void SequencerComponent::setVerticalZoom (float) {}
float SequencerComponent::getRowHeight() const { return 20.0f; }
float SequencerComponent::getStepWidth() const { return 20.0f; }
int SequencerComponent::getRequiredWidth() const { return 0; }
int SequencerComponent::getRequiredHeight() const { return 0; }
int SequencerComponent::getNoteAt (int, int) const { return -1; }
int SequencerComponent::getStepAtX (int) const { return -1; }
double SequencerComponent::updatePlayCursorPosition() { return 0.0; }
bool SequencerComponent::isValidNoteIndex (int) const noexcept { return false; }
void SequencerComponent::drawPianoKeys (juce::Graphics&, juce::Rectangle<int>) {}
void SequencerComponent::drawGrid (juce::Graphics&, juce::Rectangle<int>) {}
