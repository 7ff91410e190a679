#include "forms/Dral166e.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

#include "forms/toolkit/TFileListBox.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"
#include "support/ScopedRestore.h"
#include "DialogAnswer.h"

namespace {

// A directory with the incoming image (64 x 48 PNG) and a file the imaging kit does not recognise; the main
// preview shows the incoming image, the file list selects it.
struct TOverFormTest : ::testing::Test
{
    QTemporaryDir Dir;
    TPMultiImage MainPreview;
    TFileListBox FileList;
    TOverForm Form;
    std::string Incoming;
    std::string Garbage;
    const testsupport::TScopedHook<decltype(ImageLibInformation)> Quiet{ImageLibInformation,
                                                                        [](const QString &) {}};

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(Dir.filePath(QStringLiteral("incoming.png"))));
        QFile garbage(Dir.filePath(QStringLiteral("old.jpg")));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(1000, 'x'));
        garbage.close();
        Incoming = Dir.filePath(QStringLiteral("incoming.png")).toStdString();
        Garbage = Dir.filePath(QStringLiteral("old.jpg")).toStdString();

        FileList.SetMask("*.png");
        FileList.SetDirectory(Dir.path().toStdString());
        FileList.SetItemIndex(0);
        MainPreview.SetImageName(Incoming);
        Form.SetIncoming(&MainPreview, &FileList);
    }

    // Shows the dialog modally and runs action inside the showing; returns the result.
    int ShowWith(const std::function<void()> &action)
    {
        AnswerWhenShown(&Form, action);
        return Form.ShowModal();
    }
};

TEST_F(TOverFormTest, ShowingFillsTheLabelsCollapsedAndKeepsTheEdits)
{
    Form.PMultiImage2->SetImageName(Incoming); // the old file: here the same picture
    int heightShown = 0;
    const int result = ShowWith([&] {
        heightShown = Form.Height();
        Form.Button1->click();
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(Form.ModalResult(), 7);
    EXPECT_EQ(heightShown, 253);
    EXPECT_EQ(Form.height(), 225); // ends at the bottom of the button panels
    const QString size = QStringLiteral("File size: %1 bytes").arg(MainPreview.ImageFileSize());
    EXPECT_EQ(Form.Label1->text(), size);
    EXPECT_EQ(Form.Label5->text(), size);
    EXPECT_EQ(Form.Label2->text(), QStringLiteral("Resolution: 64 x 48"));
    EXPECT_EQ(Form.Label6->text(), QStringLiteral("Resolution: 64 x 48"));
    EXPECT_TRUE(Form.Edit1->text().isEmpty());
    EXPECT_TRUE(Form.Edit2->text().isEmpty());

    // Rename strip: Button2 expands the dialog and names the incoming file; it does not close.
    ShowWith([&] {
        Form.Button2->click();
        heightShown = Form.Height();
        EXPECT_TRUE(Form.isVisible());
        Form.Edit2->setText(QStringLiteral("typed.png"));
        Form.Button2->click();
        Form.Button3->click();
    });
    EXPECT_EQ(heightShown, 325);
    EXPECT_EQ(Form.height(), Form.BitBtn1->geometry().bottom() + 1);
    EXPECT_EQ(Form.Height(), 325); // kept until the next showing, which the caller centres with it
    EXPECT_EQ(Form.Edit1->text(), QStringLiteral("incoming.png"));
    EXPECT_TRUE(Form.Edit1->isReadOnly());

    // The next showing starts collapsed again, the edits keep their texts, its top edge stays put.
    Form.move(40, 50);
    ShowWith([&] {
        heightShown = Form.Height();
        EXPECT_EQ(Form.Top(), 50);
        Form.Button1->click();
    });
    EXPECT_EQ(heightShown, 253);
    EXPECT_EQ(Form.Edit1->text(), QStringLiteral("incoming.png"));
    EXPECT_EQ(Form.Edit2->text(), QStringLiteral("typed.png"));
}

// A camera's portrait shot (stored on its side, Exif orientation 6) stands upright in both views, the new
// one copied from the main preview and the old one loaded, and both resolutions read as displayed.
TEST_F(TOverFormTest, BothViewsShowAPortraitShotUpright)
{
    QImage stored(60, 40, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 30, 40, Qt::red); // left half red: the top once turned
    const QString portrait = Dir.filePath(QStringLiteral("portrait.jpg"));
    QImageWriter writer(portrait, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));
    MainPreview.resize(185, 185);
    MainPreview.SetImageName(portrait.toStdString());
    Form.PMultiImage1->SetPicture(MainPreview.Picture());
    Form.PMultiImage2->SetImageName(portrait.toStdString());
    ShowWith([&] { Form.Button1->click(); });
    EXPECT_EQ(Form.Label2->text(), QStringLiteral("Resolution: 40 x 60"));
    EXPECT_EQ(Form.Label6->text(), QStringLiteral("Resolution: 40 x 60"));
    for (const TPMultiImage *view : {Form.PMultiImage1, Form.PMultiImage2}) {
        const QImage &picture = view->Picture();
        ASSERT_EQ(picture.size(), QSize(40, 60));
        EXPECT_GT(picture.pixelColor(20, 5).red(), 200);
        EXPECT_GT(picture.pixelColor(20, 54).blue(), 200);
    }
}

TEST_F(TOverFormTest, ResultsOfTheButtonsAndTheCloseBox)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TOverForm &)> Action;
        int Result;
    };
    const std::vector<TCase> cases = {
        {"Delete", [](TOverForm &f) { f.Button1->click(); }, 7},
        {"Overwrite", [](TOverForm &f) { f.Button3->click(); }, 6},
        {"Rename with an empty name", [](TOverForm &f) { f.BitBtn1->click(); }, 4},
        {"close box", [](TOverForm &f) { f.close(); }, 2},
        {"Esc closes nothing, Enter neither",
         [](TOverForm &f) {
             for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
                 QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                 QApplication::sendEvent(&f, &press);
             }
             EXPECT_TRUE(f.isVisible());
             f.Button3->click();
         },
         6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ShowWith([&] { c.Action(Form); }), c.Result);
        EXPECT_FALSE(Form.isVisible());
    }
    for (TBitBtn *button : {Form.Button1, Form.Button2, Form.Button3, Form.BitBtn1}) {
        EXPECT_FALSE(button->Default());
        EXPECT_FALSE(button->Cancel());
    }
}

// An old file whose content is not recognised shows -1 x -1; the new image's figures come from the main
// preview, not from the dialog's own view, whose picture copy carries no values.
TEST_F(TOverFormTest, FiguresOfAnUnrecognisedOldFile)
{
    Form.PMultiImage1->SetPicture(MainPreview.Picture());
    Form.PMultiImage2->SetImageName(Garbage);
    ShowWith([&] { Form.Button1->click(); });
    EXPECT_EQ(Form.Label6->text(), QStringLiteral("Resolution: -1 x -1"));
    EXPECT_EQ(Form.Label5->text(), QStringLiteral("File size: 1000 bytes"));
    EXPECT_EQ(Form.Label2->text(), QStringLiteral("Resolution: 64 x 48"));
    EXPECT_EQ(Form.PMultiImage1->ImageWidth(), 0);
}

} // namespace
