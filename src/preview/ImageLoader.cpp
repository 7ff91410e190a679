/*
 * Chooses a decoder by the file name's extension and runs it to an oriented preview, with every
 * outcome reported as an ImageLoad. The header is read first, through the reader's own header
 * function, because its detected format picks a second decoder when the named one fails. Its
 * orientation then turns the decoded picture. One ProgressReporter serves both attempts.
 * Exceptions from any step end as LoadKind::Exception, and unfinishedProgress records whether
 * progress was left open below 100.
 */
#include "preview/ImageLoader.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <sys/stat.h>

#include "base/CaseFold.h"
#include "preview/ExifOrientation.h"
#include "preview/ImageDecoder.h"
#include "preview/PreviewLog.h"
#include "preview/ProgressReporter.h"

namespace {

// One row of the extension table; header defaults to the content sniffer, while raw extensions use
// LibRaw's header reader.
struct Reader
{
    const char *extension;
    std::unique_ptr<ImageDecoder> (*make)();
    ImageHeader (*header)(const ByteSource &source) = &ReadImageHeader;
};

// Extensions are matched exactly and in lower case. Several entries share one make function, which
// ContentReader relies on.
constexpr Reader kReaders[] = {
    {"jpg", &MakeJpegDecoder},
    {"gif", &MakeGifDecoder},
    {"bmp", &MakeBmpDecoder},
    {"pcx", &MakePcxDecoder},
    {"png", &MakePngDecoder},
    {"tif", &MakeTiffDecoder},
    {"jpeg", &MakeJpegDecoder},
    {"jpe", &MakeJpegDecoder},
    {"jfif", &MakeJpegDecoder},
    {"tiff", &MakeTiffDecoder},
    {"heic", &MakeHeifDecoder},
    {"heif", &MakeHeifDecoder},
    {"avif", &MakeHeifDecoder},
    {"webp", &MakeWebpDecoder},
    {"dng", &MakeRawDecoder, &ReadRawHeader},
    {"cr2", &MakeRawDecoder, &ReadRawHeader},
    {"cr3", &MakeRawDecoder, &ReadRawHeader},
    {"crw", &MakeRawDecoder, &ReadRawHeader},
    {"nef", &MakeRawDecoder, &ReadRawHeader},
    {"nrw", &MakeRawDecoder, &ReadRawHeader},
    {"arw", &MakeRawDecoder, &ReadRawHeader},
    {"srf", &MakeRawDecoder, &ReadRawHeader},
    {"sr2", &MakeRawDecoder, &ReadRawHeader},
    {"raf", &MakeRawDecoder, &ReadRawHeader},
    {"orf", &MakeRawDecoder, &ReadRawHeader},
    {"rw2", &MakeRawDecoder, &ReadRawHeader},
    {"pef", &MakeRawDecoder, &ReadRawHeader},
    {"srw", &MakeRawDecoder, &ReadRawHeader},
    {"3fr", &MakeRawDecoder, &ReadRawHeader},
    {"iiq", &MakeRawDecoder, &ReadRawHeader},
    {"erf", &MakeRawDecoder, &ReadRawHeader},
    {"kdc", &MakeRawDecoder, &ReadRawHeader},
    {"mrw", &MakeRawDecoder, &ReadRawHeader},
    {"x3f", &MakeRawDecoder, &ReadRawHeader},
};

// Only a dot after the last slash counts: "dir.d/file" gives an empty extension, and "a.JPG" gives
// "jpg".
std::string LowerExtension(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), FoldAscii);
    return ext;
}

const Reader *FindReader(const std::string &ext)
{
    for (const Reader &r : kReaders) {
        if (ext == r.extension)
            return &r;
    }
    return nullptr;
}

// The reader of the content's format, when it is another than the one the name chose (several names share
// one reader: .jpeg and .jpg, every camera raw extension).
const Reader *ContentReader(ImageFormat content, const Reader *byName)
{
    const Reader *byContent = FindReader(ReaderExtension(content));
    // Comparing make pointers keeps the same decoder from running twice. A PNG named .jpg gets the
    // PNG reader, while a JPEG named .jpeg gets none, since "jpg" shares MakeJpegDecoder.
    return byContent && byContent->make != byName->make ? byContent : nullptr;
}

// The load after the file was found: ext picks the reader, name is what the log calls the bytes.
ImageLoad Load(const ByteSource &source, const std::string &name, const std::string &ext, int64_t size,
               QSize target, const std::function<bool(int16_t)> &hook)
{
    ImageLoad load;
    const Reader *reader = FindReader(ext);
    ProgressReporter progress(hook);
    try {
        DecodeResult decoded;
        // The header is read even when no reader matches, so a NoReader load still reports the
        // format and size.
        load.header = reader ? reader->header(source) : ReadImageHeader(source);
        if (reader) {
            decoded = reader->make()->Decode(source, target, progress);
            // A file named for one format that holds another (a PNG saved as .jpg) is read by its content.
            if (decoded.status == DecodeStatus::Failed) {
                qCInfo(lcPreview, "%s: the %s reader failed: %s", name.c_str(), reader->extension,
                       decoded.reason.c_str());
                if (const Reader *other = ContentReader(load.header.format, reader)) {
                    // The retry reuses the same progress reporter, so its reports continue from
                    // the failed attempt.
                    decoded = other->make()->Decode(source, target, progress);
                    if (decoded.status == DecodeStatus::Failed)
                        qCInfo(lcPreview, "%s: the %s reader of its content failed too: %s", name.c_str(),
                               other->extension, decoded.reason.c_str());
                }
            }
            // Finish is called only for a completed decode; a stopped or failed one never gets it.
            if (decoded.status == DecodeStatus::Completed)
                progress.Finish();
        }
        load.fileSize = size;
        if (!reader) {
            load.kind = LoadKind::NoReader;
        } else if (decoded.status == DecodeStatus::Failed) {
            load.kind = LoadKind::Failed;
            // The message names the reader chosen by the extension, even when a content reader was
            // also tried.
            load.message =
                QStringLiteral("Reading %1 file failed").arg(QString::fromLatin1(reader->extension));
        } else {
            load.kind = decoded.status == DecodeStatus::Completed ? LoadKind::Completed : LoadKind::Stopped;
            // A stopped decode keeps its partial picture, turned like a complete one.
            load.picture = Oriented(std::move(decoded.picture), load.header.orientation);
        }
    } catch (const std::exception &e) {
        qCInfo(lcPreview, "%s: the read threw: %s", name.c_str(), e.what());
        // Everything gathered before the throw is dropped, including the header and file size.
        load = ImageLoad{};
        load.kind = LoadKind::Exception;
    } catch (...) {
        qCInfo(lcPreview, "%s: the read threw", name.c_str());
        load = ImageLoad{};
        load.kind = LoadKind::Exception;
    }
    // This is set when progress went below 100 but the load did not complete, which is the case
    // ImageLibLoadEnded is described for.
    load.unfinishedProgress = progress.ReportedBelow100() && load.kind != LoadKind::Completed;
    return load;
}

} // namespace

std::vector<std::string> ReaderExtensions()
{
    std::vector<std::string> extensions;
    for (const Reader &r : kReaders)
        extensions.emplace_back(r.extension);
    return extensions;
}

ImageLoad LoadImageFile(const std::string &path, QSize target, const std::function<bool(int16_t)> &hook)
{
    struct stat st
    {
    };
    // An empty path, a failed stat or anything other than a regular file returns the default
    // ImageLoad without reading anything.
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return Load(ByteSource::File(path), path, LowerExtension(path), st.st_size, target, hook);
}

ImageLoad LoadImageBytes(const uint8_t *data, size_t size, const std::string &extension, QSize target,
                         const std::function<bool(int16_t)> &hook)
{
    // The extension is used exactly as given, so it must already be lower case to match the table.
    // The log name is the byte count, such as "<2048 bytes>".
    return Load(ByteSource::Memory(data, size), "<" + std::to_string(size) + " bytes>", extension,
                static_cast<int64_t>(size), target, hook);
}
