#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QSize>

// How the pixels of a source row are laid out in memory.
enum class RowFormat {
    Argb32,       // 0xAARRGGBB values in native byte order
    Rgb24,        // R, G, B bytes
    Rgba32,       // R, G, B, A bytes
    Grey8,        // one byte, 0 is black
    InvertedGrey8 // one byte, 0 is white
};

// Reduces an image to a smaller size while its rows stream in, keeping one row of per-column sums besides
// the reduced picture. Each reduced pixel is the rounded mean of its box of source pixels. The reduced
// picture is ARGB32.
class RowReducer
{
  public:
    // dest is clamped to 1 .. the source size.
    RowReducer(int sourceWidth, int sourceHeight, QSize dest, RowFormat format = RowFormat::Argb32);

    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }

    // Box reduction: rows arrive in increasing or in decreasing order (bottom-up files), each once. row
    // holds SourceWidth() pixels in the reducer's format.
    void AddRow(int y, const uint8_t *row);
    void AddRow(int y, const uint32_t *row) { AddRow(y, reinterpret_cast<const uint8_t *>(row)); }

    // Where source row y may be decoded straight into the picture: non-null only when rows are kept as they
    // come (no reduction) in Argb32 format. The row is still handed to AddRow, which then copies nothing.
    uint8_t *DirectRow(int y);

    // Nearest-pixel sampling for rows that arrive in passes (interlaced files), Argb32 rows only: only the
    // columns xStart, xStart + xStep, ... of row are taken.
    void SampleRow(int y, const uint32_t *row, int xStart, int xStep);

    // The reduced picture; rows never reached stay transparent.
    QImage Take();

  private:
    template <typename Sum> void Accumulate(std::vector<Sum> &sums, const uint8_t *row);
    template <typename Sum> void FlushSums(std::vector<Sum> &sums);
    template <typename Sum, int Channels> void FlushSumsOf(const std::vector<Sum> &sums);
    // Marks dest row d as written; a row that only some columns will be written to is cleared first.
    void Reach(int d, bool wholeRow);
    void Flush();
    // channels: the mean of each channel in the row's byte order, grey already inverted.
    uint32_t Pack(const uint32_t *channels) const;

    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    RowFormat format_ = RowFormat::Argb32;
    int channels_ = 4;
    QImage dest_;
    // Dest rows written so far; the others are cleared (transparent) when the picture is taken, so that a
    // picture every row of which is written is never cleared first.
    std::vector<uint8_t> reached_;
    std::vector<int> runStart_;     // first source column of each dest column, and the source width
    std::vector<int> sampleColumn_; // source column sampled by each dest column
    // Channel sums of each source column over the rows of the current dest row; the narrowest type that
    // cannot overflow for the number of source rows per dest row is the one in use.
    std::vector<uint16_t> sums16_;
    std::vector<uint32_t> sums32_;
    std::vector<uint64_t> sums64_;
    int currentDestRow_ = -1;
    int rowsSummed_ = 0;
};
