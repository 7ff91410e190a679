#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Every section, key and default of DRAL16.INI, in one place.
//
// Kinds and encodings:
// - integer: TIniFile::ReadInteger/WriteInteger; the four integer keys are held as signed 16-bit values,
//   so the low 16 bits of what was read are kept (ToInt16: 70000 reads as 4464).
// - flag: TIniFile::ReadBool/WriteBool ("1"/"0"; any non-zero integer is set).
// - text: TIniFile::ReadString/WriteString (at most 255 bytes read).
// - real: read as text with default "0", converted by StrToFloat with the system decimal separator and
//   rounded into a Real48; written as FloatToStr of the Real48's value.
//
// Reading order (main window creation reads 1 to 19, activation reads 20):
//   1 Top, 2 Left, 3 Delete On Convert, 4 Total Files Deleted, 5 Total Space Deleted,
//   6 Total Files Transfered, 7 Total Space Transfered, 8 Show Statistics, 9 Use Targets,
//   10 Extended File Formats, 11 Move Files, 12-19 Target 1 Name, Target 1 Directory, ... Target 4
//   Directory, 20 Current Directory.
// Writing order (main window close):
//   1 Top, 2 Left, 3 Delete On Convert, 4 Show Statistics, 5 Current Directory, 6 Extended File Formats,
//   7 Use Targets, 8 Move Files, 9 Total Files Deleted, 10 Total Space Deleted, 11 Total Files Transfered,
//   12 Total Space Transfered, 13-20 Target 1 Name, Target 1 Directory, ... Target 4 Directory.
// A first close therefore creates the sections in the order Screen Position, Options, Other, Targets,
// Statistics. TSortStatistics::LoadTotals/SaveTotals and TTargetTable::LoadTargets/SaveTargets read and
// write their keys in these orders; the main window does the rest.
namespace SettingsSchema {

struct IntegerKey
{
    std::string_view Section;
    std::string_view Key;
    int32_t Default;
};
struct FlagKey
{
    std::string_view Section;
    std::string_view Key;
    bool Default;
};
struct TextKey
{
    std::string_view Section;
    std::string_view Key;
    std::string_view Default;
};
struct RealKey
{
    std::string_view Section;
    std::string_view Key;
    std::string_view Default; // a text, converted like a stored value
};

inline constexpr std::string_view ScreenPosition = "Screen Position";
inline constexpr std::string_view Options = "Options";
inline constexpr std::string_view Statistics = "Statistics";
inline constexpr std::string_view Targets = "Targets";
inline constexpr std::string_view Other = "Other";

inline constexpr IntegerKey Top{ScreenPosition, "Top", 100};
inline constexpr IntegerKey Left{ScreenPosition, "Left", 100};
inline constexpr FlagKey DeleteOnConvert{Options, "Delete On Convert", false};
inline constexpr IntegerKey TotalFilesDeleted{Statistics, "Total Files Deleted", 0};
inline constexpr RealKey TotalSpaceDeleted{Statistics, "Total Space Deleted", "0"};
inline constexpr IntegerKey TotalFilesTransfered{Statistics, "Total Files Transfered", 0};
inline constexpr RealKey TotalSpaceTransfered{Statistics, "Total Space Transfered", "0"};
inline constexpr FlagKey ShowStatistics{Options, "Show Statistics", false};
inline constexpr FlagKey UseTargets{Options, "Use Targets", false};
inline constexpr FlagKey ExtendedFileFormats{Options, "Extended File Formats", false};
inline constexpr FlagKey MoveFiles{Targets, "Move Files", false};
// Beyond the twenty: read after them at creation, written after them at close.
inline constexpr FlagKey AllImageFormats{Options, "All Image Formats", false};
// Index 0 is slot 1.
inline constexpr std::array<TextKey, 4> TargetName{{
    {Targets, "Target 1 Name", "None"},
    {Targets, "Target 2 Name", "None"},
    {Targets, "Target 3 Name", "None"},
    {Targets, "Target 4 Name", "None"},
}};
inline constexpr std::array<TextKey, 4> TargetDirectory{{
    {Targets, "Target 1 Directory", "Undefined"},
    {Targets, "Target 2 Directory", "Undefined"},
    {Targets, "Target 3 Directory", "Undefined"},
    {Targets, "Target 4 Directory", "Undefined"},
}};
// The default of "Current Directory" is the user's home directory (DefaultCurrentDirectory()), not a
// constant; the Default member here is empty.
inline constexpr TextKey CurrentDirectory{Other, "Current Directory", ""};

// Keys beyond the twenty above: read with their defaults after them, written after them at close.
inline constexpr FlagKey DeleteToTrash{Options, "Delete To Trash", true};
inline constexpr FlagKey KeepCompanions{Options, "Keep Companions", true};

// Texts are held with at most this many bytes.
inline constexpr std::size_t MaxTextLength = 255;

// $HOME, or the password database's home directory, or "/" when neither is known.
std::string DefaultCurrentDirectory();

// The low 16 bits of a value read for a 16-bit integer key, as a signed number.
constexpr int16_t ToInt16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

} // namespace SettingsSchema
