#pragma once

#include <cstdint>
#include <string>

#include "settings/IniFile.h"
#include "settings/Real48.h"

// What the user's sorting has done: run counters (lost at exit) and four totals persisted in DRAL16.INI.
//
// The 16-bit counters (TransferedCount, TotalFilesDeleted, TotalFilesTransfered) saturate at 32767 instead
// of wrapping to a negative number; the K counters saturate at 2147483647. The megabyte totals are summed
// in long double and rounded into the 6-byte real; they saturate at its largest value.
struct TSortStatistics
{
    int32_t SpaceSavedK = 0;
    int32_t TransferedK = 0;
    int16_t TransferedCount = 0;
    int16_t TotalFilesDeleted = 0;
    Real48 TotalSpaceDeleted;
    int16_t TotalFilesTransfered = 0;
    Real48 TotalSpaceTransfered;

    // Set by LoadTotals when the stored text of that total did not convert (or lay beyond the 6-byte
    // real's range); the total then starts at zero for this run and SaveTotals leaves its stored text as
    // it is, so a value that was never loaded is never replaced.
    bool TotalSpaceDeletedUnreadable = false;
    bool TotalSpaceTransferedUnreadable = false;

    // FileSize in bytes. SpaceSavedK += FileSize/1024 truncated toward zero, TotalSpaceDeleted +=
    // FileSize/1048576, TotalFilesDeleted += 1.
    void RecordDeletion(int64_t fileSize);
    // TransferedK += FileSize/1024 truncated, TransferedCount += 1, TotalSpaceTransfered +=
    // FileSize/1048576, TotalFilesTransfered += 1.
    void RecordTransfer(int64_t fileSize);

    std::string SpaceSavedText() const;           // "Space saved: 12 k"
    std::string TransferedKText() const;          // "K Transfered: 4 k"
    std::string TransferedCountText() const;      // "# Transfered: 1"
    std::string FilesDeletedText() const;         // "Files deleted: 3"
    std::string MBDeletedText(char sep) const;    // "MB deleted  : 12.345 MB" (first six characters)
    std::string FilesTransferedText() const;      // "Files transfered: 3"
    std::string MBTransferedText(char sep) const; // "MB transfered  : 0.5 MB"

    // Reads the four totals in reading order (Total Files Deleted, Total Space Deleted, Total Files
    // Transfered, Total Space Transfered), all four in any case. A space total whose text does not convert
    // (or is beyond the 6-byte real's range) is set to zero and marked unreadable; after all four are read,
    // the first such failure is thrown as EConvertError ("'<text>' is not a valid floating point value").
    // The caller shows the message and goes on: every total that could be read is loaded.
    void LoadTotals(const TIniFile &ini, char sep);
    // Writes the four totals in writing order, skipping a space total marked unreadable. Throws
    // SettingsWriteError from the accessor.
    void SaveTotals(TIniFile &ini, char sep) const;
};
