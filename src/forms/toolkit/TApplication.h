#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include <QString>

// What the program keeps application-wide besides its windows: the help file, the "asked to terminate"
// state, the screen cursor and the default error handler.
namespace TApplication {

void SetHelpFile(const std::string &path);
const std::string &HelpFile();

// Opens the help file with the desktop's handler. The context number is kept for the call's shape; an
// HTML help file has no contexts. A missing file raises EHelpFileMissing.
void HelpContext(int context);
// Opens the help page at path with the desktop's handler (xdg-open, found in PATH) and returns at once.
// When no program opens it (no handler, the handler failed, or no xdg-open), ShowException later shows a
// message that names the path.
void OpenHelpPage(const std::string &path);

// Set when the main window has closed; the message loop then ends.
bool Terminated();
void Terminate();
// Clears the state again (tests run several main windows in one process).
void ResetTerminated();

enum TCursor { crDefault = 0, crHourGlass = -11 };
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();

// The default error handler: shows the message of an error that no handler caught in a message box.
void ShowException(const std::exception &error);
// Runs fn; an exception it raises is shown by ShowException and goes no further. Returns false then.
bool Guarded(const std::function<void()> &fn);

// Replaceable for tests: what ShowException shows.
extern std::function<void(const QString &message)> ShowExceptionHook;

} // namespace TApplication

class EHelpFileMissing : public std::runtime_error
{
  public:
    explicit EHelpFileMissing(const std::string &path);
};
