#pragma once

#include "core/Trash.h"
#include "core/UndoJournal.h"

// What the user answered, once per run, about files that cannot go to the Trash.
enum class TPermanentDeleteAnswer { NotAsked, Yes, No };

// The state the workflow keeps for the whole run: the options that shape a removal and a transfer, the
// answer about files without a Trash, and the actions that can be taken back.
struct TWorkflowSession
{
    // Where removed files go; null deletes them for good.
    ITrash *Trash = nullptr;
    // "Delete to Trash": removed files go to the Trash when there is one.
    bool DeleteToTrash = true;
    // "Keep RAW+JPEG together": a photo's companions share every action on it.
    bool KeepCompanions = true;
    TPermanentDeleteAnswer PermanentDelete = TPermanentDeleteAnswer::NotAsked;
    TUndoJournal Journal;
};
