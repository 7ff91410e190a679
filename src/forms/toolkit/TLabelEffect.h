#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A caption drawn three times: a shadow offset down and right by Depth pixels, a highlight one pixel up and
// left, and the caption itself in the font's colour (FontColor) on top. The widget sizes itself to the
// text with room for the highlight and the shadow; its background is transparent.
class TLabelEffect : public QWidget
{
    Q_OBJECT
  public:
    explicit TLabelEffect(const QString &caption, QWidget *parent = nullptr);

    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor &color);
    QColor HighlightColor() const { return highlightColor_; }
    void SetHighlightColor(const QColor &color);
    QColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(const QColor &color);
    int Depth() const { return depth_; }
    void SetDepth(int depth);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void autoSize();

    QString caption_;
    QColor fontColor_ = Qt::black;
    QColor highlightColor_ = Qt::white;
    QColor shadowColor_ = Qt::gray;
    int depth_ = 2;
};
