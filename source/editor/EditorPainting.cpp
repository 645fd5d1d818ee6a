/*
 * Paints the editor's background and logo, watches the grid's sideways scrolling, and handles the
 * window's keyboard shortcuts and stray mouse releases. paint fills the background and, when the
 * logo image has loaded, fits it into a box at the bottom left and places the version label beside
 * it. timerCallback repaints whenever the viewport has scrolled sideways since the last tick.
 * keyPressed handles Tab, Space, undo, redo, duplicate and delete, and ends each pattern edit with
 * an announcement.
 */
#include "editor/PluginEditor.h"

#include <cmath>

void VelmarinoAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    if (! logoImage.isValid())
        return;

    // The logo sits in a box at the bottom left, shrunk to fit, never enlarged.
    const auto strip = juce::jmin (height, (int) std::lround (0.2 * height));
    const auto boxHeight = juce::jmin (30, strip);
    const juce::Rectangle<int> box (7, height - boxHeight - 9, juce::jmin (100, width), boxHeight);

    g.drawImageWithin (logoImage, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                       false);

    // The version label is only placed when the logo has loaded, 8 pixels below the box's top.
    versionLabel.setBounds (87, box.getY() + 8, 50, 15);
}

void VelmarinoAudioProcessorEditor::timerCallback()
{
    const auto viewX = gridViewport.getViewPositionX();

    // The editor repaints only when the horizontal scroll position has changed.
    if (viewX != lastViewX)
    {
        lastViewX = viewX;
        repaint();
    }
}

bool VelmarinoAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    auto& p = audioProcessor;
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // Tab and Shift+Tab walk the controls in reading order (the focused
    // control leaves them to the window).
    if (code == juce::KeyPress::tabKey && ! mods.isCommandDown() && ! mods.isAltDown())
    {
        moveKeyboardFocus (! mods.isShiftDown());
        return true;
    }

    // Space presses a focused button, as Enter does.
    if (code == juce::KeyPress::spaceKey && ! mods.isAnyModifierKeyDown())
    {
        // The button must be enabled and inside this editor.
        if (auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
            button != nullptr && isParentOf (button) && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    }

    // Cmd+Z (Ctrl outside macOS) consumes the key even when there is nothing to undo.
    if (key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0))
    {
        if (p.canUndo())
        {
            p.undo();
            sequencer.repaint();
            announcePatternChange ("Undo");
        }

        return true;
    }

    if (key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0))
    {
        if (p.canRedo())
        {
            p.redo();
            sequencer.repaint();
            announcePatternChange ("Redo");
        }

        return true;
    }

    // Any d or D press is consumed, whatever modifiers are held, even without a selection.
    if (code == 'd' || code == 'D')
    {
        if (hasSelection())
        {
            duplicateSelectedSteps();
            announcePatternChange ("Duplicated");
        }

        return true;
    }

    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        // With a selection, only its melody notes are removed. Without one, every note is cleared.
        const auto selected = hasSelection();

        if (selected)
            p.clearMainNotes (sequencer.selectionStart, sequencer.selectionEnd);
        else
            p.clearAllNotes();

        sequencer.repaint();
        announcePatternChange (selected ? "Melody cleared" : "All notes cleared");
        return true;
    }

    return false;
}

void VelmarinoAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}

void VelmarinoAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}

void VelmarinoAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    // A release on the window's own surface also ends a grid selection that
    // is still marked as under way.
    if (sequencer.isSelecting)
    {
        sequencer.isSelecting = false;
        repaint();
    }
}
