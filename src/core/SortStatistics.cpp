/*
 * Keeps the counts and sizes of deleted and transferred files, formats them as display text, and
 * loads and saves the four persisted totals through TIniFile. RecordDeletion and RecordTransfer
 * update the run counters and the totals together, using saturating arithmetic. LoadTotals sets
 * the unreadable flags, and SaveTotals reads them later to decide whether to write each space
 * total, so the two must run on the same object.
 */
#include "core/SortStatistics.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "settings/FloatText.h"
#include "settings/SettingsErrors.h"
#include "settings/SettingsSchema.h"

namespace {

int16_t incrementSaturated(int16_t counter)
{
    // Holds at 32767 rather than wrapping to -32768.
    return counter == std::numeric_limits<int16_t>::max() ? counter : static_cast<int16_t>(counter + 1);
}

int32_t addSaturated(int32_t counter, int64_t amount)
{
    // The sum is formed in 64 bits so that it cannot overflow before it is clamped. A negative
    // amount is clamped at the low end as well.
    const int64_t sum = int64_t{counter} + amount;
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Whole kilobytes of a file: FileSize / 1024.0 truncated toward zero.
int64_t wholeK(int64_t fileSize)
{
    // Integer division truncates toward zero: 2047 bytes count as 1 k, and 1023 bytes as 0.
    return fileSize / 1024;
}

Real48 addMegabytes(Real48 total, int64_t fileSize)
{
    // The divisor is 1048576 bytes to the megabyte, so 524288 bytes add 0.5. The sum is taken in
    // long double and then converted back into the 6-byte real.
    return Real48::FromExtended(total.Value() + static_cast<long double>(fileSize) / 1048576.0L);
}

std::string firstSix(std::string text)
{
    // Cuts by characters and does not round: "12.34567" shows as "12.345".
    if (text.size() > 6)
        text.resize(6);
    return text;
}

// Reads one megabyte total; on failure leaves total at zero, marks it, and returns the error.
std::optional<EConvertError> loadReal(const TIniFile &ini, const SettingsSchema::RealKey &key, char sep,
                                      Real48 &total, bool &unreadable)
{
    const std::string text = ini.ReadString(key.Section, key.Key, key.Default);
    // The total and its flag are reset before parsing, so a failure leaves zero with the flag set,
    // and a success leaves the flag clear.
    total = Real48();
    unreadable = false;
    try {
        const long double value = StrToFloat(text, sep);
        // A value that parses but does not fit the 6-byte real takes the same catch path as text
        // that does not parse.
        if (!Real48::InRange(value))
            throw EConvertError(text);
        total = Real48::FromExtended(value);
        return std::nullopt;
    } catch (const EConvertError &error) {
        unreadable = true;
        // The error is returned, not thrown, so that LoadTotals can still read the remaining keys.
        return error;
    }
}

} // namespace

void TSortStatistics::RecordDeletion(int64_t fileSize)
{
    SpaceSavedK = addSaturated(SpaceSavedK, wholeK(fileSize));
    TotalSpaceDeleted = addMegabytes(TotalSpaceDeleted, fileSize);
    TotalFilesDeleted = incrementSaturated(TotalFilesDeleted);
}

void TSortStatistics::RecordTransfer(int64_t fileSize)
{
    TransferedK = addSaturated(TransferedK, wholeK(fileSize));
    TransferedCount = incrementSaturated(TransferedCount);
    TotalSpaceTransfered = addMegabytes(TotalSpaceTransfered, fileSize);
    TotalFilesTransfered = incrementSaturated(TotalFilesTransfered);
}

std::string TSortStatistics::SpaceSavedText() const
{
    return "Space saved: " + std::to_string(SpaceSavedK) + " k";
}

std::string TSortStatistics::TransferedKText() const
{
    return "K Transfered: " + std::to_string(TransferedK) + " k";
}

std::string TSortStatistics::TransferedCountText() const
{
    return "# Transfered: " + std::to_string(TransferedCount);
}

std::string TSortStatistics::FilesDeletedText() const
{
    return "Files deleted: " + std::to_string(TotalFilesDeleted);
}

std::string TSortStatistics::MBDeletedText(char sep) const
{
    return "MB deleted  : " + firstSix(FloatToStr(TotalSpaceDeleted.Value(), sep)) + " MB";
}

std::string TSortStatistics::FilesTransferedText() const
{
    return "Files transfered: " + std::to_string(TotalFilesTransfered);
}

std::string TSortStatistics::MBTransferedText(char sep) const
{
    return "MB transfered  : " + firstSix(FloatToStr(TotalSpaceTransfered.Value(), sep)) + " MB";
}

void TSortStatistics::LoadTotals(const TIniFile &ini, char sep)
{
    TotalFilesDeleted = SettingsSchema::ToInt16(ini.ReadInteger(SettingsSchema::TotalFilesDeleted.Section,
                                                                SettingsSchema::TotalFilesDeleted.Key,
                                                                SettingsSchema::TotalFilesDeleted.Default));
    auto firstError =
        loadReal(ini, SettingsSchema::TotalSpaceDeleted, sep, TotalSpaceDeleted, TotalSpaceDeletedUnreadable);
    TotalFilesTransfered = SettingsSchema::ToInt16(ini.ReadInteger(
        SettingsSchema::TotalFilesTransfered.Section, SettingsSchema::TotalFilesTransfered.Key,
        SettingsSchema::TotalFilesTransfered.Default));
    auto secondError = loadReal(ini, SettingsSchema::TotalSpaceTransfered, sep, TotalSpaceTransfered,
                                TotalSpaceTransferedUnreadable);
    // Both space totals have already been read and flagged by this point. When both fail, only the
    // first error is thrown.
    if (firstError)
        throw *firstError;
    if (secondError)
        throw *secondError;
}

void TSortStatistics::SaveTotals(TIniFile &ini, char sep) const
{
    ini.WriteInteger(SettingsSchema::TotalFilesDeleted.Section, SettingsSchema::TotalFilesDeleted.Key,
                     TotalFilesDeleted);
    // Skipping the write keeps the stored text of a total that was never loaded.
    if (!TotalSpaceDeletedUnreadable)
        ini.WriteString(SettingsSchema::TotalSpaceDeleted.Section, SettingsSchema::TotalSpaceDeleted.Key,
                        FloatToStr(TotalSpaceDeleted.Value(), sep));
    ini.WriteInteger(SettingsSchema::TotalFilesTransfered.Section, SettingsSchema::TotalFilesTransfered.Key,
                     TotalFilesTransfered);
    if (!TotalSpaceTransferedUnreadable)
        ini.WriteString(SettingsSchema::TotalSpaceTransfered.Section,
                        SettingsSchema::TotalSpaceTransfered.Key,
                        FloatToStr(TotalSpaceTransfered.Value(), sep));
}
