#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "preview/TImageReadRes.h"

class PreviewCache;

// The image view: loads an image file at the size it is shown, paints it with the stretch rule and draws
// a text with a shadow over it.
//
// ImageWidth, ImageHeight and ImageFileSize start at 0 (no file loaded yet). After a load that found the
// file they hold the header's width and height (-1 each when the content is not recognised) and the file's
// length in bytes; a load that finds no file or fails by an exception leaves them unchanged.
class TPMultiImage : public QWidget
{
    Q_OBJECT
  public:
    explicit TPMultiImage(QWidget *parent = nullptr);
    ~TPMultiImage() override;

    // Loads the file before returning. The path is taken as bytes (Linux names need not be UTF-8) and is
    // never shortened.
    void SetImageName(const std::string &path);
    const std::string &ImageName() const { return imageName_; }

    // Pictures read ahead for this view; loads take a ready one at once and keep what they read. The cache
    // stays owned by the caller and must outlive the view's loads; null (the default) reads every time.
    void SetPreviewCache(PreviewCache *cache) { previewCache_ = cache; }
    // The size in device pixels that loads read at: the view's size times the screen's scale.
    QSize LoadTarget() const;

    int32_t ImageWidth() const { return imageWidth_; }
    int32_t ImageHeight() const { return imageHeight_; }
    int64_t ImageFileSize() const { return imageFileSize_; }

    const QImage &Picture() const { return picture_; }
    // The view keeps its own copy; the three image values do not change.
    void SetPicture(const QImage &picture);
    bool HasPicture() const { return !picture_.isNull(); }

    // True when the last SetImageName found the file and decoded it completely (not stopped, not failed).
    bool LastLoadSucceeded() const { return lastLoadSucceeded_; }

    void SetText(const QString &text);
    const QString &Text() const { return text_; }
    void SetTextLeft(int left);
    int TextLeft() const { return textLeft_; }
    void SetTextTop(int top);
    int TextTop() const { return textTop_; }
    void SetTextColor(const QColor &color);
    const QColor &TextColor() const { return textColor_; }
    void SetTextShadowColor(const QColor &color);
    const QColor &TextShadowColor() const { return textShadowColor_; }
    void SetBackgroundColor(const QColor &color);
    const QColor &BackgroundColor() const { return backgroundColor_; }

    void SetStretchRatio(bool on);
    bool StretchRatio() const { return stretchRatio_; }
    void SetTextShadow(bool on);
    bool TextShadow() const { return textShadow_; }
    void SetTextTransParent(bool on);
    bool TextTransParent() const { return textTransParent_; }
    // Kept for the settings the views are given; on a true-colour screen no dithering is needed.
    void SetImageDither(bool on) { imageDither_ = on; }
    bool ImageDither() const { return imageDither_; }
    void SetImageReadRes(TImageReadRes res) { imageReadRes_ = res; }
    TImageReadRes ImageReadRes() const { return imageReadRes_; }

    // The rectangle the picture is painted into with StretchRatio on, for a client area of the given size.
    static QRect StretchRect(QSize picture, QSize client);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    std::string imageName_;
    PreviewCache *previewCache_ = nullptr;
    // Counts loads, so that a load that ends after a newer one of this view began is dropped.
    uint64_t loadGeneration_ = 0;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    int64_t imageFileSize_ = 0;
    QImage picture_;
    bool lastLoadSucceeded_ = false;

    QString text_;
    int textLeft_ = 0;
    int textTop_ = 0;
    QColor textColor_ = Qt::white;
    QColor textShadowColor_ = Qt::black;
    QColor backgroundColor_ = Qt::black;

    bool stretchRatio_ = true;
    bool textShadow_ = true;
    bool textTransParent_ = true;
    bool imageDither_ = true;
    TImageReadRes imageReadRes_ = lAutoMatic;
};
