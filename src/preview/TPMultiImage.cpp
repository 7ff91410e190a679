/*
 * Loads an image file into the view at the size it is shown, keeps the decoded picture with the
 * header's width, height and file length, and paints it under an optional text. SetImageName
 * passes the view's device-pixel size and its read-ahead cache to LoadForView, with
 * ImageLibProgress for progress reports. A load can start again from inside those reports, so a
 * generation counter lets only the newest load write its results. Every setter stores its value
 * and schedules a repaint. paintEvent paints the background, then the picture (fitted or at its
 * own size), then the text with its shadow.
 */
#include "preview/TPMultiImage.h"

#include <cmath>

#include <QPainter>

#include "preview/ImageLibProgress.h"
#include "preview/ImageLoader.h"
#include "preview/ViewLoad.h"

TPMultiImage::TPMultiImage(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle with the background first, so Qt need not erase the
    // widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPMultiImage::~TPMultiImage() = default;

void TPMultiImage::SetImageName(const std::string &path)
{
    imageName_ = path;
    // The number is taken before the load, so a nested SetImageName reached through the progress
    // reports makes it stale.
    const uint64_t generation = ++loadGeneration_;
    ViewLoad viewLoad = LoadForView(path, LoadTarget(), ImageLibProgress, previewCache_);
    // Another load of this view ran inside this one's progress reports: the newer picture stands.
    if (generation != loadGeneration_)
        return;
    ImageLoad &load = viewLoad.load;
    // Only a load that ran to its end counts as a success; stopped, failed, missing and exception
    // loads all leave this false.
    lastLoadSucceeded_ = load.kind == LoadKind::Completed;
    picture_ = std::move(load.picture);
    // A missing file or an exception gives no header, so the last known size and length stay in
    // place.
    if (load.kind != LoadKind::Missing && load.kind != LoadKind::Exception) {
        imageWidth_ = load.header.width;
        imageHeight_ = load.header.height;
        imageFileSize_ = load.fileSize;
    }
    update();
    // The busy state ends before the message box, so that the window is usable behind it. A picture read
    // ahead reported nothing; it leaves the window idle as a read's closing report would.
    if ((load.unfinishedProgress || viewLoad.readAhead) && ImageLibLoadEnded)
        ImageLibLoadEnded();
    if (load.kind == LoadKind::Failed && ImageLibInformation)
        ImageLibInformation(load.message);
}

QSize TPMultiImage::LoadTarget() const
{
    // A 400 by 300 view on a screen scaled by 1.5 gives 600 by 450.
    return {qRound(width() * devicePixelRatioF()), qRound(height() * devicePixelRatioF())};
}

void TPMultiImage::SetPicture(const QImage &picture)
{
    picture_ = picture.copy();
    update();
}

void TPMultiImage::SetText(const QString &text)
{
    text_ = text;
    update();
}

void TPMultiImage::SetTextLeft(int left)
{
    textLeft_ = left;
    update();
}

void TPMultiImage::SetTextTop(int top)
{
    textTop_ = top;
    update();
}

void TPMultiImage::SetTextColor(const QColor &color)
{
    textColor_ = color;
    update();
}

void TPMultiImage::SetTextShadowColor(const QColor &color)
{
    textShadowColor_ = color;
    update();
}

void TPMultiImage::SetBackgroundColor(const QColor &color)
{
    backgroundColor_ = color;
    update();
}

void TPMultiImage::SetStretchRatio(bool on)
{
    stretchRatio_ = on;
    update();
}

void TPMultiImage::SetTextShadow(bool on)
{
    textShadow_ = on;
    update();
}

void TPMultiImage::SetTextTransParent(bool on)
{
    textTransParent_ = on;
    update();
}

QRect TPMultiImage::StretchRect(QSize picture, QSize client)
{
    // An empty picture gives an empty rectangle, and painting into it draws nothing.
    if (picture.isEmpty())
        return {};
    const double pw = picture.width();
    const double ph = picture.height();
    // The picture's shape alone chooses the axis: portrait or square pictures fill the client's
    // height, wider ones its width. For a 400 by 600 picture in an 800 by 600 client, w = 600 *
    // 400 / 600 = 400 and x = (800 - 400) / 2 = 200, giving (200, 0, 400, 600).
    if (picture.height() >= picture.width()) {
        const int w = static_cast<int>(std::lround(client.height() * pw / ph));
        const int x = static_cast<int>(std::lround((client.width() - w) / 2.0));
        return {x, 0, w, client.height()};
    }
    // For a 600 by 300 picture in an 800 by 600 client, h = 800 * 300 / 600 = 400 and y = (600 -
    // 400) / 2 = 100.
    const int h = static_cast<int>(std::lround(client.width() * ph / pw));
    const int y = static_cast<int>(std::lround((client.height() - h) / 2.0));
    return {0, y, client.width(), h};
}

void TPMultiImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor_);
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect target = stretchRatio_ ? StretchRect(picture_.size(), size())
                                           : QRect(QPoint(0, 0), picture_.deviceIndependentSize().toSize());
        painter.drawImage(target, picture_);
    }
    if (text_.isEmpty())
        return;
    painter.setFont(font());
    // The box starts at the text position and is two pixels larger than the widget, so that the
    // shadow's two-pixel offset still fits.
    const QRect box(textLeft_, textTop_, width() + 2, height() + 2);
    if (!textTransParent_)
        painter.fillRect(painter.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, text_), backgroundColor_);
    if (textShadow_) {
        painter.setPen(textShadowColor_);
        // The shadow is drawn first, so the text is painted over it.
        painter.drawText(box.translated(2, 2), Qt::AlignLeft | Qt::AlignTop, text_);
    }
    painter.setPen(textColor_);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text_);
}
