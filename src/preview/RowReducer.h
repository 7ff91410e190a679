#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QSize>

// Reduces an image to a smaller size while its rows stream in, keeping only one row of sums besides the
// reduced picture. Pixels are 0xAARRGGBB values.
class RowReducer
{
  public:
    // dest is clamped to 1 .. the source size.
    RowReducer(int sourceWidth, int sourceHeight, QSize dest);

    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }

    // Box reduction: rows arrive in increasing or in decreasing order (bottom-up files), each once.
    void AddRow(int y, const uint32_t *row);

    // Nearest-pixel sampling for rows that arrive in passes (interlaced files): only the columns
    // xStart, xStart + xStep, ... of row are taken.
    void SampleRow(int y, const uint32_t *row, int xStart, int xStep);

    // The reduced picture; rows never reached stay transparent.
    QImage Take();

  private:
    void Flush();

    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    QImage dest_;
    std::vector<int> destColumn_;   // dest column of each source column
    std::vector<int> sampleColumn_; // source column sampled by each dest column
    std::vector<uint64_t> sums_;    // 4 channel sums per dest column of the current dest row
    std::vector<uint32_t> counts_;  // source pixels summed per dest column
    int currentDestRow_ = -1;
};
