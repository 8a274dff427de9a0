#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Compares colours channel by channel; translucent pixels read back from an
// image may be off by a step or two through premultiplication.
inline ::testing::AssertionResult ColourNear(juce::Colour actual, juce::Colour expected,
                                             int tolerance = 0)
{
    const auto near = [&](juce::uint8 a, juce::uint8 b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.getAlpha(), expected.getAlpha()) && near(actual.getRed(), expected.getRed()) &&
        near(actual.getGreen(), expected.getGreen()) && near(actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString(true)
                                         << ", expected " << expected.toDisplayString(true);
}
