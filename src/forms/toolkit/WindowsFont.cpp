/*
 * Builds a font from a layout's face, height and weight: the desktop's general font for "System"
 * in any letter case, one sans face for every other name.
 */
#include "forms/toolkit/WindowsFont.h"

#include <cstdlib>

#include <QFontDatabase>

QFont WindowsFont(const QString &face, int height, bool bold)
{
    QFont font;
    if (face.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else {
        font = QFont(QStringLiteral("Liberation Sans"));
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPixelSize(std::abs(height));
    font.setBold(bold);
    return font;
}
