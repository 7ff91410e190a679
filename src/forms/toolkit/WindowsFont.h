#pragma once

#include <QFont>
#include <QString>

// The fonts the window layouts name, on the fonts a Linux desktop has: "System" is the desktop's general
// sans font; "Arial" and "MS Sans Serif" are Liberation Sans, which has Arial's metrics. The height is the
// character height in pixels (its sign, which the layouts carry, is ignored).
QFont WindowsFont(const QString &face, int height, bool bold = false);
