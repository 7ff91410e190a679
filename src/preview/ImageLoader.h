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

// Every extension a reader is chosen by, in lower case.
std::vector<std::string> ReaderExtensions();

// Runs one load of the file at path for a view of target device pixels: picks the reader by the
// extension (any case; see ReaderExtensions), reports progress to hook (may be empty), reads the image
// values from the header by content and turns the picture upright by the orientation the file stores.
// Shows nothing; the caller shows message.
ImageLoad LoadImageFile(const std::string &path, QSize target, const std::function<bool(int16_t)> &hook);

// The same load of size bytes at data, as if read from a file with that extension (no dot); for the
// fuzzers, which feed the readers without a file per input.
ImageLoad LoadImageBytes(const uint8_t *data, size_t size, const std::string &extension, QSize target,
                         const std::function<bool(int16_t)> &hook);
