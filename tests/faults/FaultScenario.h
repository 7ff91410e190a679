#pragma once

#include <string>
#include <vector>

#include "faults/FaultSupport.h"

// One file operation of the program set up on real files, and the check of the disk after it ran,
// whatever went wrong on the way.
enum class TFaultOp {
    Copy,             // CopyFile into a directory
    CopyOntoExisting, // CopyFile onto an existing file
    Move,             // grid click in move mode: copy, then delete the source
    Overwrite,        // clash answered Overwrite, move mode
    Rename,           // clash answered Rename
    Delete,           // the Delete button
    TrashUndo,        // the Delete button with the Trash, photo and companions, then Undo
    GroupMoveUndo,    // grid click in move mode of the photo and its companions, then Undo
    OverwriteUndo,    // clash answered Overwrite (the old file to the Trash), move mode, then Undo
    SettingsExisting, // the twenty writes at close onto an existing settings file
    SettingsNew,      // the same when no settings file (nor its directory) exists yet
};

const char *FaultOpName(TFaultOp op);
std::vector<TFaultOp> AllFaultOps();

struct TFaultVerdict
{
    std::string Problem;    // empty when every file came through safe
    bool Completed = false; // the operation reached its end (destination whole, settings all new)
    int FilesSafe = 0;      // the user's files found intact or delivered whole
};

class TFaultScenario
{
  public:
    // Lays the files out under root; the target directory is targetParent/"target" (root by default,
    // another file system when given).
    TFaultScenario(TFaultOp op, const std::string &root, const std::string &targetParent = {});

    // The driver's arguments after its path.
    std::vector<std::string> DriverArgs() const;
    // Checks the disk and the driver's report.
    TFaultVerdict Verify(const TProcessResult &result) const;

    const std::string &SourcePath() const { return source_; }
    const std::string &TargetDirectory() const { return targetDir_; }
    const std::string &SettingsPath() const { return settings_; }

    // The bytes of the source photo and of the old file in the target.
    static const std::string &SourceBytes();
    static const std::string &OldBytes();
    // The settings files a close goes through: before the first write (empty text: no file) and after
    // each of the twenty writes. Made once by running the driver without faults.
    static const std::vector<std::string> &SettingsStates(TFaultOp op, const std::string &driver);
    static std::string InitialSettings();

  private:
    // The check of the cases with the Trash, companions and Undo.
    void VerifyGroup(TFaultVerdict &verdict, bool refusedDeleteReported) const;

    TFaultOp op_;
    std::string root_;
    std::string source_;
    std::string targetDir_;
    std::string settings_;
    std::string dataHome_;
};

// The path of the driver program and of the short-write shim (set by the build).
std::string FaultDriverPath();
std::string ShortWriteShimPath();
