#pragma once

#include <functional>

#include <QString>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum class TMsgDlgBtn { mbOK, mbAbort };

// A modal message box centred on the screen with one button; the type gives the title and the icon
// (mtWarning: "Warning" with the exclamation icon). Returns the modal result of the button pressed
// (1 for "&OK", 3 for "Abort"), 2 when the box is closed otherwise. The help context is not used.
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn button, int helpContext = 0);

// When set, MessageDlg calls it instead of showing a box (tests answer the box with it).
extern std::function<int(const QString &text, TMsgDlgType type, TMsgDlgBtn button)> MessageDlgHook;
