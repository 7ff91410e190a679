#pragma once

#include <string>

#include <QSize>

#include "preview/ImageLibProgress.h"
#include "preview/ImageLoader.h"

class PreviewCache;

struct ViewLoad
{
    ImageLoad load;
    // The picture was read ahead: no read ran and no progress was reported.
    bool readAhead = false;
};

// Loads the file at path for a view of target device pixels. A picture that cache (may be null) holds for
// the file as it is now is taken at once. Otherwise the read runs on a worker thread (a read ahead of the
// file that is still running is taken over) while this thread hands each progress report to hook, in
// order, and passes its answer back, exactly as if the read ran here; between reports the window's pending
// repaints are done. A completed read of an unchanged file is kept in cache.
ViewLoad LoadForView(const std::string &path, QSize target, const TImageLibProgress &hook,
                     PreviewCache *cache);
