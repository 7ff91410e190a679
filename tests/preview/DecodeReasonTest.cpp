// A failed decode says why in the dralvo.preview logging category, which is silent unless the logging rules
// turn it on; the user's message stays the reader's.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryDir>

#include "preview/ImageFixtures.h"
#include "preview/ImageLoader.h"

namespace {

std::string DataFile(const std::string &name)
{
    const char *dir = std::getenv("DRALVO_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

// Collects what the preview's category prints while it lives, with the logging rules given.
class LogCapture
{
  public:
    explicit LogCapture(const char *rules)
    {
        lines_ = &lines;
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
                if (context.category && std::string(context.category) == "dralvo.preview")
                    lines_->push_back(text.toStdString());
            });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        lines_ = nullptr;
    }

    std::vector<std::string> lines;

  private:
    static inline std::vector<std::string> *lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

struct ReasonCase
{
    const char *name;   // the file as the test writes it
    const char *source; // a file under tests/data to take the bytes from, or "" for 500 bytes of 0x55
    bool cut;           // only the first half of the bytes
    const char *reason; // a part of the logged reason
};

const ReasonCase kReasons[] = {
    {"huge-row.bmp", "corpus/bmp-huge-row-fails.bmp", false,
     "BMP file of 193 bytes ends before its first row"},
    {"missing-strips.tif", "corpus/tif-missing-strips-fails.tif", false, "libtiff: "},
    {"cut.jpg", "images/ycck.jpg", true, "libjpeg: Invalid JPEG file structure"},
    {"noise.gif", "", false, "giflib: "},
    {"noise.pcx", "", false, "PCX signature missing"},
    {"noise.png", "", false, "libpng: "},
    {"noise.heic", "", false, "libheif: "},
    {"noise.webp", "", false, "libwebp: "},
    {"noise.dng", "", false, "LibRaw: "},
};

class DecodeReasonTest : public testing::TestWithParam<ReasonCase>
{
};

TEST_P(DecodeReasonTest, FailedDecodeLogsItsReasonOnlyWhenAsked)
{
    const ReasonCase &c = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/" + c.name;
    std::vector<uint8_t> bytes = *c.source ? ReadBytes(DataFile(c.source)) : std::vector<uint8_t>(500, 0x55);
    ASSERT_FALSE(bytes.empty());
    if (c.cut)
        bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    const QString message = QString::fromStdString(
        std::string("Reading ") + std::string(c.name).substr(std::string(c.name).rfind('.') + 1) +
        " file failed");
    {
        LogCapture log("");
        const ImageLoad load = LoadImageFile(path, QSize(100, 100), {});
        EXPECT_EQ(load.kind, LoadKind::Failed);
        EXPECT_EQ(load.message, message);
        EXPECT_TRUE(log.lines.empty());
    }
    LogCapture log("dralvo.preview=true");
    const ImageLoad load = LoadImageFile(path, QSize(100, 100), {});
    EXPECT_EQ(load.kind, LoadKind::Failed);
    EXPECT_EQ(load.message, message);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find(path), std::string::npos) << log.lines.front();
    EXPECT_NE(log.lines.front().find(c.reason), std::string::npos) << log.lines.front();
}

INSTANTIATE_TEST_SUITE_P(Readers, DecodeReasonTest, testing::ValuesIn(kReasons), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

} // namespace
