/*
 * Draws a framed horizontal bar whose filled width follows Progress within 0..100, with the
 * percentage centred on top; SetProgress repaints at once rather than waiting for the event loop.
 */
#include "forms/toolkit/TGauge.h"

#include <QPainter>

TGauge::TGauge(QWidget *parent) : QWidget(parent) {}

void TGauge::SetProgress(int32_t value)
{
    if (value == progress_ || value < MinValue() || value > MaxValue())
        return;
    progress_ = value;
    repaint();
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), Qt::white);
    // Integer share of the inner width: at width 102 and progress 40 the bar is 100 * 40 / 100 =
    // 40 pixels.
    const int filled = (width() - 2) * (progress_ - MinValue()) / (MaxValue() - MinValue());
    const QRect bar(1, 1, filled, height() - 2);
    painter.fillRect(bar, foreColor_);
    painter.setPen(Qt::black);
    painter.drawRect(frame);

    // The percentage in black over the empty part and in white over the bar.
    const QString text = QString::number(progress_) + QLatin1Char('%');
    painter.drawText(rect(), Qt::AlignCenter, text);
    // Drawing the text a second time clipped to the bar turns only the part over the bar white.
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text);
}
