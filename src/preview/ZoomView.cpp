/*
 * A widget that paints one photo either fitted to its area or at a free zoom, and turns clicks,
 * drags and wheel turns into zoom and pan. Its state is the photo's full size, the fitted flag
 * with zoom_, and origin_, the photo's top-left corner in widget coordinates. Changes to zoom or
 * pan are followed by clampOrigin and an update, and zoom changes also emit ZoomChanged.
 * Device-pixel sizes become widget sizes by dividing by dpr. Pictures from SetPicture fill two
 * slots, and ShownPicture picks one to paint.
 */
#include "preview/ZoomView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Pictures that differ from the wanted size by rounding only count as that size.
constexpr int kRoundingSlack = 1;

} // namespace

ZoomView::ZoomView(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rect black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

QSize ZoomView::FitSize(QSize full, QSize area)
{
    // An empty photo gives an empty size; an empty area leaves the photo at full size.
    if (full.isEmpty() || area.isEmpty())
        return full.isEmpty() ? QSize() : full;
    if (full.width() <= area.width() && full.height() <= area.height())
        return full;
    const double pw = full.width();
    const double ph = full.height();
    // Bound by the width when the photo is relatively wider than the area.
    if (pw * area.height() >= ph * area.width()) {
        const int h = std::max(1, static_cast<int>(std::lround(ph * area.width() / pw)));
        return {area.width(), std::min(h, full.height())};
    }
    const int w = std::max(1, static_cast<int>(std::lround(pw * area.height() / ph)));
    return {std::min(w, full.width()), area.height()};
}

double ZoomView::dpr() const
{
    return devicePixelRatioF();
}

void ZoomView::SetPhoto(QSize fullSize)
{
    photoSize_ = fullSize;
    // The old photo's pictures are dropped so that none of them is painted for the new one.
    fittedPicture_ = QImage();
    zoomPicture_ = QImage();
    fitted_ = true;
    zoom_ = 1.0;
    pressed_ = dragging_ = false;
    // With fitted_ set, this centres the photo.
    clampOrigin();
    update();
    emit ZoomChanged();
}

void ZoomView::SetPicture(const QImage &picture)
{
    if (picture.isNull() || photoSize_.isEmpty())
        return;
    const int fittedWidth = FittedSize().width();
    // The slack lets a picture one pixel wider than the fitted width still count as fitted.
    if (picture.width() <= fittedWidth + kRoundingSlack) {
        // A picture for the fitted view; one left from a larger window is replaced by any that fits now.
        if (fittedPicture_.isNull() || fittedPicture_.width() > fittedWidth + kRoundingSlack ||
            picture.width() > fittedPicture_.width())
            fittedPicture_ = picture;
    } else if (zoomPicture_.isNull() || picture.width() > zoomPicture_.width()) {
        zoomPicture_ = picture; // the earlier one is released: at most one large copy is held
    }
    update();
}

const QImage &ZoomView::ShownPicture() const
{
    if (fittedPicture_.isNull())
        return zoomPicture_;
    // When zoomed, the wider of the two is painted, which is the fitted one until a larger picture
    // arrives.
    if (fitted_ || zoomPicture_.isNull())
        return fittedPicture_;
    return zoomPicture_.width() > fittedPicture_.width() ? zoomPicture_ : fittedPicture_;
}

double ZoomView::FittedZoom() const
{
    if (photoSize_.isEmpty() || width() <= 0 || height() <= 0)
        return 1.0;
    const QSize fitted = FittedSize();
    // The smaller ratio of the two axes is taken because rounding can differ per axis.
    return std::min(1.0, std::min(double(fitted.width()) / photoSize_.width(),
                                  double(fitted.height()) / photoSize_.height()));
}

QSize ZoomView::FittedSize() const
{
    // The widget size in device pixels, floored so that the fitted picture never exceeds the
    // widget.
    const QSize area(static_cast<int>(std::floor(width() * dpr())),
                     static_cast<int>(std::floor(height() * dpr())));
    return FitSize(photoSize_, area);
}

double ZoomView::Zoom() const
{
    return fitted_ ? FittedZoom() : zoom_;
}

QSizeF ZoomView::shownSize() const
{
    if (fitted_)
        return QSizeF(FittedSize()) / dpr();
    // Zoom is in device pixels, so dividing by dpr gives widget pixels. Example: a 2000-pixel-wide
    // photo at zoom 1 and ratio 2 takes 1000 widget pixels.
    return QSizeF(photoSize_) * (zoom_ / dpr());
}

void ZoomView::clampOrigin()
{
    const QSizeF shown = shownSize();
    // On each axis, a photo no larger than the widget is centred. A larger one keeps its origin
    // between extent - shownExtent and 0, so no border shows; for example, shown 1500 in 1000
    // allows -500 to 0.
    const auto clampAxis = [](double origin, double shownExtent, double extent) {
        if (shownExtent <= extent)
            return (extent - shownExtent) / 2;
        return std::clamp(origin, extent - shownExtent, 0.0);
    };
    origin_ = QPointF(clampAxis(origin_.x(), shown.width(), width()),
                      clampAxis(origin_.y(), shown.height(), height()));
}

void ZoomView::zoomTo(double zoom, QPointF at)
{
    if (photoSize_.isEmpty())
        return;
    // When fitted, Zoom() gives the fitted zoom, so the photo point is found at the scale actually
    // shown.
    const double before = Zoom() / dpr(); // widget pixels per photo pixel
    const QPointF photoPoint = (at - origin_) / before;
    fitted_ = false;
    zoom_ = zoom;
    // Puts photoPoint back under at at the new scale; clampOrigin may move it near the edges.
    origin_ = at - photoPoint * (zoom_ / dpr());
    clampOrigin();
    update();
    emit ZoomChanged();
}

void ZoomView::ToggleZoom(QPointF at)
{
    if (photoSize_.isEmpty())
        return;
    if (fitted_) {
        zoomTo(1.0, at);
        return;
    }
    // zoom_ is kept, but Zoom and shownSize ignore it while fitted_ is set.
    fitted_ = true;
    clampOrigin();
    update();
    emit ZoomChanged();
}

void ZoomView::ZoomBy(double factor, QPointF at)
{
    if (photoSize_.isEmpty() || factor <= 0)
        return;
    const double fittedZoom = FittedZoom();
    // Example: from fitted zoom 0.5, one wheel step up gives 0.625.
    const double zoom = std::clamp(Zoom() * factor, fittedZoom, std::max(kMaxZoom, fittedZoom));
    // The tolerance treats a zoom that floating rounding left just above the fitted zoom as
    // fitted.
    if (zoom <= fittedZoom * (1 + 1e-9)) {
        if (!fitted_) {
            fitted_ = true;
            clampOrigin();
            update();
            emit ZoomChanged();
        }
        return;
    }
    zoomTo(zoom, at);
}

void ZoomView::PanBy(QPointF delta)
{
    origin_ += delta;
    clampOrigin();
    update();
}

QSize ZoomView::NeededPictureSize() const
{
    if (photoSize_.isEmpty())
        return {};
    if (fitted_)
        return FittedSize();
    // Above 100 % the full-size photo is already sharp, so no picture larger than the photo is
    // asked for.
    const double scale = std::min(zoom_, 1.0);
    return {std::clamp(static_cast<int>(std::ceil(photoSize_.width() * scale)), 1, photoSize_.width()),
            std::clamp(static_cast<int>(std::ceil(photoSize_.height() * scale)), 1, photoSize_.height())};
}

bool ZoomView::NeedsSharperPicture() const
{
    const QSize needed = NeededPictureSize();
    if (needed.isEmpty())
        return false;
    const QImage &shown = ShownPicture();
    // The slack stops a one-pixel rounding gap from asking for another picture.
    return shown.isNull() || shown.width() + kRoundingSlack < needed.width();
}

void ZoomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage &picture = ShownPicture();
    if (picture.isNull())
        return;
    // Device-pixel aligned, so that a picture decoded at the shown size lands pixel for pixel.
    const double ratio = dpr();
    // Rounds the origin to whole device pixels. Example: 10.3 at ratio 2 gives 20.6, then 21, then
    // 10.5.
    const QPointF origin(std::round(origin_.x() * ratio) / ratio, std::round(origin_.y() * ratio) / ratio);
    const QRectF target(origin, shownSize());
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty())
        return;
    // Only the visible part of the picture is handed to the painter.
    const double sx = picture.width() / target.width();
    const double sy = picture.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    // Enlarged photo pixels stay square; everything else is filtered.
    const bool pixelsEnlarged = !fitted_ && zoom_ > 1.0 && picture.width() >= photoSize_.width();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !pixelsEnlarged);
    painter.drawImage(visible, picture, source);
}

void ZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize changes the fitted size, so the origin is clamped again and listeners are told.
    clampOrigin();
    emit ZoomChanged();
}

void ZoomView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastDragAt_ = event->position();
}

void ZoomView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPointF at = event->position();
    // Panning starts only after the pointer passes the platform's drag distance, so a slightly
    // shaky click still toggles.
    if (!dragging_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_) {
        // Panning by the movement since the last event keeps the grabbed photo point under the
        // pointer.
        PanBy(at - lastDragAt_);
        lastDragAt_ = at;
    }
}

void ZoomView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    // A press and release without a drag is a click.
    ToggleZoom(event->position());
}

void ZoomView::wheelEvent(QWheelEvent *event)
{
    // A standard wheel notch is 120 units, and each notch multiplies the zoom by 1.25. Smaller
    // deltas give fractional steps.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        // Horizontal-only wheel events are left to the parent.
        event->ignore();
        return;
    }
    ZoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}
