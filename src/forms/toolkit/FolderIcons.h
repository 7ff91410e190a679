#pragma once

#include <QIcon>

// The small folder pictures of the directory list: an open folder for the open directory and its
// ancestors, a closed one for its subdirectories.
QIcon OpenFolderIcon();
QIcon ClosedFolderIcon();
