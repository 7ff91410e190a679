#pragma once

#include <functional>

#include <QString>

// The question asked once per run when a file cannot go to the Trash: "Yes" deletes such files for good
// for the rest of the run, "No" (the default button, also Esc and the close box) keeps them.
bool AskDeleteForGood(const QString &path);

// When set, AskDeleteForGood calls it instead of showing the box (tests answer the box with it).
extern std::function<bool(const QString &path)> DeleteForGoodHook;
