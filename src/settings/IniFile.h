#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The profile-file accessor, bound to a full path. Nothing is cached outside a batch: every read reads the
// file again and every write reads it, changes one line and replaces the whole file atomically
// (WriteFileAtomically: a temporary file ".<name>.<pid>-<hex>" in the same directory, written, fsync'ed,
// renamed over the old one, then the directory fsync'ed; stale temporary files of killed runs are removed). A
// crash or a full disk therefore leaves either the old or the new file, never a torn one.
//
// Format: "[Section]" lines open sections, "Key=Value" lines hold values; spaces around names and values
// are ignored; section and key names are matched without regard to ASCII case (first match wins); lines
// ending in LF or CRLF are read. A write replaces the value line of an existing key, adds a missing key
// after the last non-blank line of its section and a missing section at the end of the file; every other
// line is kept byte for byte. New lines use CRLF when the file's first line does, else LF.
// Section and key names are cut to 127 bytes, as the profile functions did.
class TIniFile
{
  public:
    // Touches no file.
    explicit TIniFile(std::string path);

    const std::string &FileName() const { return path_; }

    // The stored text cut to its first 255 bytes, or def (also cut) when the file, section or key is
    // absent. A key that is present with an empty value gives the empty text, not def.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Hexadecimal when the text starts with "0x", "0X" or "$" (up to 32 bits, wrapping as a signed 32-bit
    // value), otherwise signed decimal. def when absent, empty or not parsable.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // ReadInteger with default 1 or 0; any non-zero value is set.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Writes through at once. Throws SettingsWriteError ("Unable to write to <file name>") when the file
    // cannot be replaced; the old file is then left whole and no temporary file is left behind. The
    // directory is created (mode 0700) on the first write. A value is written up to its first CR or LF,
    // since a line break cannot be stored in the format.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Plain signed decimal.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Between BeginBatch and CommitBatch the writes change a copy of the file in memory, and reads see
    // that copy; CommitBatch then replaces the file once, atomically, with exactly the content the writes
    // one by one would have left. BeginBatch reads the file and throws what the first write would throw;
    // CommitBatch throws SettingsWriteError when the file cannot be replaced (the old file stays whole).
    // An uncommitted batch is dropped with the object.
    void BeginBatch();
    void CommitBatch();

  private:
    // The file a write replaces (the settings file, or where its symbolic link points), its mode and its
    // content.
    struct TPendingFile
    {
        std::string Target;
        mode_t Mode = 0600;
        std::string Content;
    };
    TPendingFile LoadForWrite() const;
    void Replace(const TPendingFile &pending) const;

    std::string path_;
    std::optional<TPendingFile> batch_;
};
