#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
// Last: its macros (None, Bool, Status...) clash with the headers above.
#include <X11/Xlib.h>

namespace
{
// Tests run in parallel on one virtual display, and JUCE asks the server
// about windows of other test processes that may be gone by then. A host or
// the standalone program installs a handler that lets such errors pass; here
// Xlib's default would end the process.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// JUCE's message manager must exist for editors and asynchronous updates;
// it needs no display.
int main(int argc, char** argv)
{
    XSetErrorHandler(IgnoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
