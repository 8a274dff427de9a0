#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Moves, presses and releases the mouse over a window on the (virtual)
// display, through its peer, so JUCE finds the component under the mouse and
// sends it enter, down, drag, up and exit as for a person's hand.
class CScreenMouse
{
public:
    explicit CScreenMouse(juce::Component& desktopWindow) : window(desktopWindow) {}

    // A point of `target` in the window's coordinates.
    juce::Point<float> PointOf(juce::Component& target, juce::Point<float> local) const
    {
        return window.getLocalPoint(&target, local);
    }
    juce::Point<float> CentreOf(juce::Component& target) const
    {
        return PointOf(target, target.getLocalBounds().getCentre().toFloat());
    }

    void Move(juce::Point<float> position) { Send(position, {}); }
    void Press(juce::Point<float> position)
    {
        Move(position);
        Send(position, juce::ModifierKeys::leftButtonModifier);
    }
    // With the button held: a drag.
    void Drag(juce::Point<float> position)
    {
        Send(position, juce::ModifierKeys::leftButtonModifier);
    }
    void Release(juce::Point<float> position)
    {
        Send(position, juce::ModifierKeys::leftButtonModifier);
        Send(position, {});
    }
    void Click(juce::Component& target)
    {
        Press(CentreOf(target));
        Release(CentreOf(target));
    }

private:
    void Send(juce::Point<float> position, juce::ModifierKeys buttons)
    {
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                           buttons, juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           juce::Time::currentTimeMillis());
    }

    juce::Component& window;
};
