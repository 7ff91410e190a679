#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

// Shows one photo fitted to the widget (never enlarged past 100 %) or at a chosen zoom, panned by dragging.
//
// The photo is described by its full size in pixels, as it is shown (upright). Pictures of the whole photo
// at any smaller scale are handed in as they become available: a small stand-in first, the sharp picture
// at the fitted size, a larger one for a zoom. The view keeps two: the one it paints when fitted, and the
// largest one given for a zoom; it asks for a sharper one through NeededPictureSize.
//
// Zoom is in device pixels per photo pixel, so 1.0 shows every pixel of the photo on one pixel of the
// screen whatever the screen's scale. A click (press and release without moving) toggles between fitted and
// 100 % about the pointer; dragging pans; the wheel zooms about the pointer.
class ZoomView : public QWidget
{
    Q_OBJECT
  public:
    explicit ZoomView(QWidget *parent = nullptr);

    // A new photo of the given full size: fitted, no pictures yet. An empty size shows nothing.
    void SetPhoto(QSize fullSize);
    QSize PhotoSize() const { return photoSize_; }
    // A picture of the whole photo at some scale (its width over the photo's width). The view keeps it
    // when it is sharper than what it has for the same use.
    void SetPicture(const QImage &picture);
    // The picture painted now; null when there is none.
    const QImage &ShownPicture() const;

    bool Fitted() const { return fitted_; }
    double Zoom() const;
    // The zoom at which the photo fills the widget without passing 100 %.
    double FittedZoom() const;
    // The size of the photo on the screen when fitted, in device pixels.
    QSize FittedSize() const;

    // Fitted <-> 100 %; the photo point under at (widget coordinates) stays under it.
    void ToggleZoom(QPointF at);
    // Multiplies the zoom by factor about at, between the fitted zoom and kMaxZoom; reaching the fitted
    // zoom returns to fitted.
    void ZoomBy(double factor, QPointF at);
    // Moves the photo by delta widget pixels, kept so that no empty border shows where the photo is larger
    // than the widget.
    void PanBy(QPointF delta);
    // Where the photo's top-left corner lies in widget coordinates.
    QPointF Origin() const { return origin_; }

    // The smallest picture that is sharp at the current zoom: the photo scaled by min(zoom, 1).
    QSize NeededPictureSize() const;
    // The picture in hand is smaller than NeededPictureSize.
    bool NeedsSharperPicture() const;

    static constexpr double kMaxZoom = 4.0;

    // The size a photo of full pixels takes when fitted into area pixels: scaled down to fit, never up.
    static QSize FitSize(QSize full, QSize area);

  signals:
    // The zoom or the fitted size changed; NeededPictureSize may have changed with it.
    void ZoomChanged();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    double dpr() const;
    // Sets the zoom, keeping the photo point under at where it is, and clamps the pan.
    void zoomTo(double zoom, QPointF at);
    void clampOrigin();
    QSizeF shownSize() const;

    QSize photoSize_;
    QImage fittedPicture_;
    QImage zoomPicture_;
    bool fitted_ = true;
    double zoom_ = 1.0;
    QPointF origin_;

    QPointF pressAt_;
    QPointF lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};
