#pragma once

#include "core/Trash.h"

// The freedesktop.org Trash through GIO's g_file_trash on the local file system: $XDG_DATA_HOME/Trash for
// files on the home's file system, the mount's $topdir/.Trash/$uid or $topdir/.Trash-$uid on others, each
// with a .trashinfo. GIO takes file names as bytes, so any name the file system holds goes to the Trash
// and comes back unchanged. A file system without a usable Trash (GIO also declines memory file systems
// such as tmpfs) gives NoTrash: GIO renames into the Trash and never copies across file systems.
class TDesktopTrash : public ITrash
{
  public:
    TTrashResult MoveToTrash(const std::string &path) override;
};
