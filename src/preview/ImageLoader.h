#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

#include "preview/ImageHeader.h"

enum class LoadKind {
    Missing,   // no such file (directories, pipes and devices count as none): only the picture is cleared
    Completed, // the whole file was read
    Stopped,   // the progress hook asked to stop; picture holds what was read
    Failed,    // the reader failed; message holds the text to show, no picture
    NoReader,  // the extension names no reader; no picture, no message
    Exception, // the read threw; picture cleared, values kept, no message
};

struct ImageLoad
{
    LoadKind kind = LoadKind::Missing;
    QImage picture;
    // Set for Completed, Stopped, Failed and NoReader.
    ImageHeader header;
    int64_t fileSize = 0;
    QString message;
    // The hook was given a percentage below 100 but never the closing 100.
    bool unfinishedProgress = false;
};

// Runs one load of the file at path for a view of target device pixels: picks the reader by the
// extension (.jpg, .gif, .bmp, .pcx, .png, .tif, any case), reports progress to hook (may be empty) and
// reads the image values from the header by content. Shows nothing; the caller shows message.
// Every extension a reader is chosen by, in lower case.
std::vector<std::string> ReaderExtensions();

ImageLoad LoadImageFile(const std::string &path, QSize target, const std::function<bool(int16_t)> &hook);
