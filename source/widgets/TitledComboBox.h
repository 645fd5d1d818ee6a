#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A combo box that a screen reader names by its title ("Scale") and reads its
// choice ("Major") as its value. The framework's own combo box gives the choice
// as the title too in JUCE 7, so that every box would be named after what it
// shows; this keeps the JUCE 8 behaviour on every version.
class TitledComboBox : public juce::ComboBox
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        struct Choice : juce::AccessibilityTextValueInterface
        {
            explicit Choice (juce::ComboBox& b) : box (b) {}

            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override { return box.getText(); }
            void setValueAsString (const juce::String&) override {}

            juce::ComboBox& box;
        };

        struct Handler : juce::AccessibilityHandler
        {
            explicit Handler (juce::ComboBox& b)
                : juce::AccessibilityHandler (b, juce::AccessibilityRole::comboBox,
                                              juce::AccessibilityActions()
                                                  .addAction (juce::AccessibilityActionType::press, [&b] { b.showPopup(); })
                                                  .addAction (juce::AccessibilityActionType::showMenu, [&b] { b.showPopup(); }),
                                              Interfaces { std::make_unique<Choice> (b) }),
                  box (b)
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
                return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
            }

            juce::String getHelp() const override { return box.getTooltip(); }

            juce::ComboBox& box;
        };

        return std::make_unique<Handler> (*this);
    }
};
