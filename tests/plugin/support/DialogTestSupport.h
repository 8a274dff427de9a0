#pragma once

// Drives the editor's asynchronous alerts and file choosers from a test, on a
// virtual display: find the window that is showing, read it, answer it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

// Dispatches pending messages until `done` holds or about two seconds pass;
// answers whether it held.
bool PumpMessagesUntil(const std::function<bool()>& done);
// Dispatches what is pending now and what that posts, for a short while.
void PumpMessages();

// What an alert window shows.
struct ALERT
{
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // left to right
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
};

// The alert windows on the screen now, oldest first.
std::vector<juce::AlertWindow*> OpenAlerts();
ALERT Describe(juce::AlertWindow& alert);
// Describes the only alert on the screen (fails the test when there is not
// exactly one), presses its button of that text and waits until it is gone.
ALERT AnswerAlert(const std::string& button);

// The open file chooser dialog, or null.
juce::FileChooserDialogBox* OpenChooser();
juce::FileBrowserComponent& BrowserOf(juce::FileChooserDialogBox& dialog);
// Chooses `name` in `folder` and presses the chooser's OK button, or its
// cancel button when `name` is empty; waits until the dialog has gone.
void AnswerChooser(const juce::File& folder, const juce::String& name);

// Dismisses every modal window left open, so the next test starts clean.
void CloseAllDialogs();

// True when JUCE would show a desktop's own file dialog, which no test can
// drive, in place of its own.
bool NativeFileDialogsInstalled();
