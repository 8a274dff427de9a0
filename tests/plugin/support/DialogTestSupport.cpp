/*
 * Drives JUCE alerts and file choosers from tests without modal loops. `PumpMessagesUntil`
 * dispatches queued messages one at a time under a two-second deadline, and every other helper
 * waits through it for windows to open, close and run their callbacks. Windows are found by
 * scanning top-level windows and their child trees with `dynamic_cast`. Answering holds the window
 * in a `SafePointer`, which becomes null once JUCE deletes it, so a wait can tell when the window
 * is gone. `CloseAllDialogs` cancels whatever modal windows remain.
 */
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
// JUCE's own step of its message loop; tests cannot run modal loops, so they
// dispatch the asynchronous dialogs' messages through it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Scans in JUCE's top-level index order and keeps every window of the requested type.
template <class WINDOW> std::vector<WINDOW*> OpenWindowsOf()
{
    std::vector<WINDOW*> found;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<WINDOW*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            found.push_back(window);
    return found;
}

// Depth-first, each child before its own descendants; appends to `found` without clearing it.
template <class CHILD> void FindChildren(juce::Component& parent, std::vector<CHILD*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<CHILD*>(child))
            found.push_back(match);
        FindChildren(*child, found);
    }
}

// Returns the first button in depth-first order whose text matches exactly, or null when none
// does.
juce::TextButton* ButtonWithText(juce::Component& parent, const juce::String& text)
{
    std::vector<juce::TextButton*> buttons;
    FindChildren(parent, buttons);
    for (auto* button : buttons)
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

bool PumpMessagesUntil(const std::function<bool()>& done)
{
    // `done` is checked before each dispatch, so an already true condition returns true at once.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // With nothing pending the call returns false, and a 1 ms sleep avoids spinning.
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

void PumpMessages()
{
    // Always runs about 50 ms, since the condition only turns true when time is up.
    const auto end = juce::Time::getMillisecondCounter() + 50;
    PumpMessagesUntil([end] { return juce::Time::getMillisecondCounter() > end; });
}

std::vector<juce::AlertWindow*> OpenAlerts()
{
    return OpenWindowsOf<juce::AlertWindow>();
}

ALERT Describe(juce::AlertWindow& alert)
{
    ALERT description;
    description.title = alert.getName().toStdString();
    // The window describes itself to screen readers as "title. message".
    description.message = alert.getDescription()
                              .fromFirstOccurrenceOf(alert.getName() + ". ", false, false)
                              .toStdString();
    std::vector<juce::TextButton*> buttons;
    FindChildren(alert, buttons);
    // Sorting by x gives the left-to-right order that `ALERT::buttons` promises.
    std::sort(buttons.begin(), buttons.end(),
              [](auto* a, auto* b) { return a->getX() < b->getX(); });
    for (auto* button : buttons)
        description.buttons.push_back(button->getButtonText().toStdString());
    description.icon = alert.getAlertType();
    return description;
}

ALERT AnswerAlert(const std::string& button)
{
    // Alerts open on a posted message of their own.
    PumpMessagesUntil([] { return !OpenAlerts().empty(); });
    const auto alerts = OpenAlerts();
    if (alerts.size() != 1)
    {
        ADD_FAILURE() << alerts.size() << " alerts open, not one";
        return {};
    }
    // Read before the click, because the window is deleted once answered.
    const ALERT description = Describe(*alerts[0]);
    juce::Component::SafePointer<juce::AlertWindow> alert(alerts[0]);
    alert->triggerButtonClick(button);
    EXPECT_TRUE(PumpMessagesUntil([&] { return alert == nullptr; }))
        << "the alert \"" << description.title << "\" stayed open after \"" << button << "\"";
    // The answer's callback runs on a message of its own.
    PumpMessages();
    return description;
}

juce::FileChooserDialogBox* OpenChooser()
{
    // Opening is posted as a message, so pending messages are dispatched before looking; the last
    // chooser found is returned.
    PumpMessages();
    const auto dialogs = OpenWindowsOf<juce::FileChooserDialogBox>();
    return dialogs.empty() ? nullptr : dialogs.back();
}

juce::FileBrowserComponent& BrowserOf(juce::FileChooserDialogBox& dialog)
{
    std::vector<juce::FileBrowserComponent*> browsers;
    FindChildren(dialog, browsers);
    // Exactly one browser is expected; `at` throws when there is none.
    EXPECT_EQ(browsers.size(), 1u);
    return *browsers.at(0);
}

void AnswerChooser(const juce::File& folder, const juce::String& name)
{
    auto* dialog = OpenChooser();
    ASSERT_NE(dialog, nullptr) << "no file chooser open";
    juce::Component::SafePointer<juce::FileChooserDialogBox> open(dialog);
    juce::TextButton* button = nullptr;
    if (name.isEmpty())
    {
        button = ButtonWithText(*dialog, "Cancel");
    }
    else
    {
        auto& browser = BrowserOf(*dialog);
        // The root is set before the file name, and the action button is found by the browser's
        // own action verb.
        browser.setRoot(folder);
        browser.setFileName(name);
        button = ButtonWithText(*dialog, browser.getActionVerb());
    }
    ASSERT_NE(button, nullptr);
    button->triggerClick();
    // Done when the dialog is deleted or has left its modal state.
    ASSERT_TRUE(PumpMessagesUntil([&] { return open == nullptr || !open->isCurrentlyModal(); }))
        << "the file chooser stayed open";
    PumpMessages();
}

void CloseAllDialogs()
{
    // Cancels every modal window, waits until none is counted, then pumps so their callbacks run.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    PumpMessagesUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    PumpMessages();
}

bool NativeFileDialogsInstalled()
{
    // Asks `which` for each program, allowing 5 seconds each; exit code 0 means it is on the path.
    for (const char* program : {"zenity", "kdialog"})
    {
        juce::ChildProcess which;
        if (which.start(juce::StringArray{"which", program}) &&
            which.waitForProcessToFinish(5000) && which.getExitCode() == 0)
            return true;
    }
    return false;
}
