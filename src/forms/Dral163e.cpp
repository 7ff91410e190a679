/*
 * Builds the About box in code at fixed pixel positions and formats its free-space line. The
 * constructor lays out a bevelled title panel above a totals group box whose five labels are
 * written from outside. ShowFreeSpace rewrites Label1's text and colour from a byte count,
 * rounding through FreeMegabytes. AboutBoxDiskFree is a replaceable hook that defaults to
 * DiskFree, and AboutBox holds the single instance.
 */
#include "forms/Dral163e.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "core/FileOps.h"
#include "forms/toolkit/TLabelEffect.h"
#include "forms/toolkit/WindowsFont.h"

// Null until the box is created at start-up.
TAboutBox *AboutBox = nullptr;

// The default wraps DiskFree in a lambda, so tests can assign another callable and restore this
// one.
std::function<int64_t(const std::string &path)> AboutBoxDiskFree = [](const std::string &path) {
    return DiskFree(path);
};

namespace {

// The panel, the inner bevel, the group box and the wide labels all take their widths from this.
constexpr int ClientWidth = 377;

QLabel *MakeLabel(QWidget *parent, const char *caption, QRect geometry, const QFont &font,
                  const QColor &color)
{
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(geometry);
    label->setFont(font);
    // The palette is copied, changed and set back, so only this label's text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QColor WindowTextColor()
{
    // Reads the application palette, not the label's own, so ShowFreeSpace can restore the normal
    // colour after a label has been turned red.
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// The box's icon: an "i" in a blue disc, drawn rather than stored.
QIcon MakeIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 90, 200));
    // A disc 28 pixels across, inset 2 pixels in the 32-pixel square.
    painter.drawEllipse(2, 2, 28, 28);
    painter.setBrush(Qt::white);
    painter.drawEllipse(14, 7, 5, 5);
    // The dot and the stem share the columns from 14 to 18, forming the "i".
    painter.drawRect(14, 14, 5, 12);
    return QIcon(pixmap);
}

} // namespace

int64_t FreeMegabytes(int64_t freeBytes)
{
    // Example: 5242880 bytes give 5, 1048575 bytes give 0, and -1 gives 0.
    return freeBytes < 0 ? 0 : freeBytes / 1048576;
}

TAboutBox::TAboutBox(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Dralvo 1.21e -16"));
    setWindowIcon(MakeIcon());
    setFont(WindowsFont(QStringLiteral("System"), 13));

    BitBtn1 = new TBitBtn(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(152, 148, 89, 33);
    BitBtn1->SetKind(TBitBtnKind::bkOK);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

    // A raised outer bevel with a lowered one inside it.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, ClientWidth, 77);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    auto *innerBevel = new QFrame(Panel1);
    // Inset 1 pixel on every side of the 77-high panel, so it is 75 high and ClientWidth - 2 wide.
    innerBevel->setGeometry(1, 1, ClientWidth - 2, 75);
    innerBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    innerBevel->setLineWidth(1);

    LabelEffect1 = new TLabelEffect(QStringLiteral("Dralvo 1.24e (16 bit)"), Panel1);
    LabelEffect1->setFont(WindowsFont(QStringLiteral("Arial"), 27, true));
    LabelEffect1->SetFontColor(Qt::blue);
    LabelEffect1->SetHighlightColor(Qt::cyan);
    LabelEffect1->SetShadowColor(Qt::gray);
    LabelEffect1->SetDepth(2);
    LabelEffect1->move(4, 4);

    Label2 = MakeLabel(Panel1, "Version Date: Nov. 10, 1996", {204, 52, 162, 16},
                       WindowsFont(QStringLiteral("Arial"), 13), Qt::red);

    GroupBox1 = new QGroupBox(QStringLiteral("Totals "), this);
    GroupBox1->setGeometry(0, 77, ClientWidth, 65);
    GroupBox1->setFont(WindowsFont(QStringLiteral("MS Sans Serif"), 11, true));
    // The caption sits in the frame's top edge, as on the designed form, so the first label fits below it.
    GroupBox1->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
                                            "QGroupBox::title { subcontrol-origin: margin; "
                                            "subcontrol-position: top left; left: 8px; padding: 0 2px; }"));

    // The labels reach to the box's edge (or to the next column): the texts written before each showing
    // are longer than the design captions, and the drive is a mount point of any length.
    const QFont sans = WindowsFont(QStringLiteral("MS Sans Serif"), 11);
    // Ends 4 pixels inside the box: 8 + 365 = 373 of 377.
    Label1 =
        MakeLabel(GroupBox1, "Drive ? free space:", {8, 16, ClientWidth - 12, 13}, sans, WindowTextColor());
    Label5 = MakeLabel(GroupBox1, "Files Deleted:", {8, 32, 176, 13}, sans, WindowTextColor());
    Label6 = MakeLabel(GroupBox1, "MB Deleted:", {8, 48, 176, 13}, sans, Qt::black);
    // 188 + (377 - 192) = 373, the same right edge as Label1.
    Label7 = MakeLabel(GroupBox1, "Files Transfered:", {188, 32, ClientWidth - 192, 13}, sans, Qt::black);
    Label8 = MakeLabel(GroupBox1, "MB Transfered:", {188, 48, ClientWidth - 192, 13}, sans, Qt::black);

    setTabOrder(BitBtn1, Panel1);
    setTabOrder(Panel1, GroupBox1);

    // 185 high holds the group box, which ends at 142, and the OK button, which ends at 181.
    SetClientSize(ClientWidth, 185);
    move(448, 137);
}

void TAboutBox::ShowFreeSpace(const std::string &drive, int64_t freeBytes)
{
    const int64_t megabytes = FreeMegabytes(freeBytes);
    // Example: drive "C" with 12582912 free bytes gives "Drive C: free space: 12 MB".
    Label1->setText(QStringLiteral("Drive ") + QString::fromLocal8Bit(drive.data(), qsizetype(drive.size())) +
                    QStringLiteral(": free space: ") + QString::number(megabytes) + QStringLiteral(" MB"));
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText,
                     megabytes < LowFreeSpaceMB ? QColor(255, 0, 0) : WindowTextColor());
    Label1->setPalette(palette);
}
