#include "core/Trash.h"

#include <unistd.h>

#include "core/FileOps.h"

bool RestoreFromTrash(const TTrashedFile &file)
{
    return !file.TrashedPath.empty() && RenameFile(file.TrashedPath, file.OriginalPath);
}

bool ReturnToTrash(const TTrashedFile &file)
{
    return RenameFile(file.OriginalPath, file.TrashedPath);
}

void DropTrashInfo(const TTrashedFile &file)
{
    // A .trashinfo left behind names a file that is no longer there, which the desktop's Trash ignores.
    if (!file.InfoPath.empty())
        ::unlink(file.InfoPath.c_str());
}
