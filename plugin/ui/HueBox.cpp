/*
 * Paints a box's play button itself: a translucent square whose brightness follows hover and
 * press, with a white triangle on top. The four mouse handlers set mouseOver or pressed and
 * repaint before passing the event on to DrawableButton, so the button still acts on clicks while
 * paint reads only those flags and hue.
 */
#include "HueBox.h"

#include <cmath>

namespace
{
constexpr float kSide = 24.0f;
constexpr float kCentre = 12.0f;
constexpr float kSymbolRadius = 6.0f;
constexpr float kSaturation = 0.8f;
constexpr juce::uint8 kAlpha = 102; // 40 % opaque
constexpr float kPressedBrightness = 0.6f;
constexpr float kHoverBrightness = 0.9f;
constexpr float kRestBrightness = 0.7f;
// A point of the play symbol at angle a, clockwise from straight up.
juce::Point<float> SymbolCorner(float a)
{
    // Minus cosine because screen y grows downward: angle 0 gives (12, 6), straight above the
    // centre.
    return {kCentre + kSymbolRadius * std::sin(a), kCentre - kSymbolRadius * std::cos(a)};
}
} // namespace

// No drawable is given; paint draws everything.
CHueBox::CHueBox(float boxHue) : juce::DrawableButton({}, ImageOnButtonBackground), hue(boxHue) {}

CHueBox::~CHueBox() = default;

void CHueBox::mouseEnter(const juce::MouseEvent& e)
{
    mouseOver = true;
    repaint();
    juce::DrawableButton::mouseEnter(e);
}

void CHueBox::mouseExit(const juce::MouseEvent& e)
{
    mouseOver = false;
    repaint();
    juce::DrawableButton::mouseExit(e);
}

void CHueBox::mouseDown(const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    juce::DrawableButton::mouseDown(e);
}

void CHueBox::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    juce::DrawableButton::mouseUp(e);
}

void CHueBox::paint(juce::Graphics& g)
{
    // Press wins over hover, so a pressed button under the mouse uses 0.6, not 0.9.
    const float brightness =
        pressed ? kPressedBrightness : (mouseOver ? kHoverBrightness : kRestBrightness);
    g.setColour(juce::Colour(hue, kSaturation, brightness, kAlpha));
    g.fillRect(0.0f, 0.0f, kSide, kSide);

    // A third of a turn apart, starting at a quarter turn: pointing right.
    constexpr float kFirstAngle = 1.57f;
    constexpr float kStep = 2.0943952f;
    juce::Path symbol;
    symbol.addTriangle(SymbolCorner(kFirstAngle), SymbolCorner(kFirstAngle + kStep),
                       SymbolCorner(kFirstAngle + 2.0f * kStep));
    g.setColour(juce::Colour(0xFFFFFFFFu));
    g.fillPath(symbol);
}
