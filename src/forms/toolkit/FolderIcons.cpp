/*
 * Draws the two 16-by-16 folder pictures by hand. Both start from the back-and-tab shape of
 * FolderBack and paint a front over it: a flat rectangle for the closed folder and a slanted flap
 * for the open one.
 */
#include "forms/toolkit/FolderIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Outline(120, 90, 20);
const QColor Back(230, 180, 60);
const QColor Front(250, 215, 110);

QPixmap FolderBack()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Outline);
    painter.setBrush(Back);
    // The body with its tab.
    QPainterPath body;
    // The .5 coordinates put the one-pixel outline on pixel centres.
    body.moveTo(1.5, 3.5);
    body.lineTo(6.5, 3.5);
    body.lineTo(7.5, 4.5);
    body.lineTo(14.5, 4.5);
    body.lineTo(14.5, 13.5);
    body.lineTo(1.5, 13.5);
    body.closeSubpath();
    painter.drawPath(body);
    return pixmap;
}

} // namespace

QIcon ClosedFolderIcon()
{
    QPixmap pixmap = FolderBack();
    QPainter painter(&pixmap);
    painter.setPen(Outline);
    painter.setBrush(Front);
    painter.drawRect(QRectF(1.5, 6.5, 13, 7));
    return QIcon(pixmap);
}

QIcon OpenFolderIcon()
{
    QPixmap pixmap = FolderBack();
    QPainter painter(&pixmap);
    // Antialiasing is turned on only here, for the flap's slanted edges. The closed folder's
    // rectangle is drawn without it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Outline);
    painter.setBrush(Front);
    // The front flap folded down and forward.
    const QPointF flap[] = {{4.5, 7.5}, {15.5, 7.5}, {13.0, 13.5}, {1.5, 13.5}};
    painter.drawPolygon(flap, 4);
    return QIcon(pixmap);
}
