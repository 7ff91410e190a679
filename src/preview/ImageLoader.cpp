#include "preview/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <sys/stat.h>

#include "preview/ExifOrientation.h"
#include "preview/ImageDecoder.h"
#include "preview/ProgressReporter.h"

namespace {

struct Reader
{
    const char *extension;
    std::unique_ptr<ImageDecoder> (*make)();
    ImageHeader (*header)(const std::string &path) = &ReadImageHeader;
};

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
    ImageLoad load;
    struct stat st
    {
    };
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return load;

    const std::string ext = LowerExtension(path);
    const Reader *reader = nullptr;
    for (const Reader &r : kReaders) {
        if (ext == r.extension)
            reader = &r;
    }
    ProgressReporter progress(hook);
    try {
        DecodeResult decoded;
        if (reader) {
            decoded = reader->make()->Decode(path, target, progress);
            if (decoded.status == DecodeStatus::Completed)
                progress.Finish();
        }
        load.header = reader ? reader->header(path) : ReadImageHeader(path);
        load.fileSize = st.st_size;
        if (!reader) {
            load.kind = LoadKind::NoReader;
        } else if (decoded.status == DecodeStatus::Failed) {
            load.kind = LoadKind::Failed;
            load.message =
                QStringLiteral("Reading %1 file failed").arg(QString::fromLatin1(reader->extension));
        } else {
            load.kind = decoded.status == DecodeStatus::Completed ? LoadKind::Completed : LoadKind::Stopped;
            load.picture = Oriented(std::move(decoded.picture), load.header.orientation);
        }
    } catch (...) {
        load = ImageLoad{};
        load.kind = LoadKind::Exception;
    }
    load.unfinishedProgress = progress.ReportedBelow100() && load.kind != LoadKind::Completed;
    return load;
}
