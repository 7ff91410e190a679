#pragma once

#include <cstdint>
#include <string_view>

class TIniFile;

// Where the large view was and whether it was open, kept in a section of its own in DRAL16.INI. Written
// after every other key at close; read with defaults at start.
namespace LargeViewSchema {
inline constexpr std::string_view Section = "Large View";
inline constexpr std::string_view Left = "Left";
inline constexpr std::string_view Top = "Top";
inline constexpr std::string_view Width = "Width";
inline constexpr std::string_view Height = "Height";
inline constexpr std::string_view FullScreen = "Full Screen";
inline constexpr std::string_view Open = "Open";
} // namespace LargeViewSchema

struct LargeViewPlacement
{
    // The window's area inside its frame, in screen coordinates; width and height 0 when none was stored.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    bool open = false;

    bool HasGeometry() const { return width > 0 && height > 0; }
};

LargeViewPlacement ReadLargeViewPlacement(const TIniFile &ini);
// Raises SettingsWriteError as every write does.
void WriteLargeViewPlacement(TIniFile &ini, const LargeViewPlacement &placement);
