#include "preview/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <sys/stat.h>

#include "preview/ImageDecoder.h"
#include "preview/ProgressReporter.h"

namespace {

struct Reader
{
    const char *extension;
    std::unique_ptr<ImageDecoder> (*make)();
};

constexpr Reader kReaders[] = {
    {"jpg", &MakeJpegDecoder}, {"gif", &MakeGifDecoder}, {"bmp", &MakeBmpDecoder},
    {"pcx", &MakePcxDecoder},  {"png", &MakePngDecoder}, {"tif", &MakeTiffDecoder},
};

std::string LowerExtension(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

// The reader of the content's format, when it is another than the one the name chose.
const Reader *ContentReader(ImageFormat content, const Reader *byName)
{
    const Reader *byContent = FindReader(ReaderExtension(content));
    return byContent != byName ? byContent : nullptr;
}

} // namespace

ImageLoad LoadImageFile(const std::string &path, QSize target, const std::function<bool(int16_t)> &hook)
{
    ImageLoad load;
    struct stat st
    {
    };
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return load;

    const std::string ext = LowerExtension(path);
    const Reader *reader = FindReader(ext);
    ProgressReporter progress(hook);
    try {
        DecodeResult decoded;
        load.header = ReadImageHeader(path);
        if (reader) {
            decoded = reader->make()->Decode(path, target, progress);
            // A file named for one format that holds another (a PNG saved as .jpg) is read by its content.
            if (decoded.status == DecodeStatus::Failed) {
                if (const Reader *other = ContentReader(load.header.format, reader))
                    decoded = other->make()->Decode(path, target, progress);
            }
            if (decoded.status == DecodeStatus::Completed)
                progress.Finish();
        }
        load.fileSize = st.st_size;
        if (!reader) {
            load.kind = LoadKind::NoReader;
        } else if (decoded.status == DecodeStatus::Failed) {
            load.kind = LoadKind::Failed;
            load.message =
                QStringLiteral("Reading %1 file failed").arg(QString::fromLatin1(reader->extension));
        } else {
            load.kind = decoded.status == DecodeStatus::Completed ? LoadKind::Completed : LoadKind::Stopped;
            load.picture = std::move(decoded.picture);
        }
    } catch (...) {
        load = ImageLoad{};
        load.kind = LoadKind::Exception;
    }
    load.unfinishedProgress = progress.ReportedBelow100() && load.kind != LoadKind::Completed;
    return load;
}
