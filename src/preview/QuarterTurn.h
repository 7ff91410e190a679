#pragma once

#include <QImage>

// Turns picture by a quarter for EXIF orientations 5 (transposed), 6 (a quarter clockwise), 7 (transversed)
// and 8 (a quarter counter-clockwise); other values return it as it is.
//
// A full-size photo is never held twice: the source rows are turned from the last one up, a band at a time,
// and the memory of every band turned is handed back to the system at once when the picture is not shared
// with another owner. The turned picture keeps the source's format (32-bit formats; others are converted
// to ARGB32 first).
QImage QuarterTurned(QImage picture, int orientation);
