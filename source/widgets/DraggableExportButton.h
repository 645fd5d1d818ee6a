#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A text button that also reports, once per press, when the press turns into a
// drag, and reports every release after its own click handling.
class DraggableExportButton : public juce::TextButton
{
public:
    explicit DraggableExportButton (const juce::String& name);
    ~DraggableExportButton() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    std::function<void()> onDragStart;
    std::function<void()> onMouseRelease;
    bool dragStarted = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableExportButton)
};
