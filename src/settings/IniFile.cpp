/*
 * Reads and rewrites an INI-style profile file as whole text. Each call splits the content into
 * lines, and locate finds the first matching section header, that section's last non-blank line
 * and the first matching key in it; valueIn reads from that result and withEntry rebuilds the text
 * from it. TIniFile reads the file afresh for every read unless a batch holds a copy. A write goes
 * through LoadForWrite, which resolves a symbolic link, keeps the file mode and creates missing
 * directories; withEntry then changes the text and Replace writes it. BeginBatch keeps the loaded
 * TPendingFile in batch_, later calls use its Content, and CommitBatch replaces the file once.
 */
#include "settings/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/CaseFold.h"
#include "base/DurableWrite.h"
#include "base/FileDescriptor.h"
#include "base/Paths.h"
#include "settings/SettingsErrors.h"

namespace {

constexpr std::size_t MaxNameLength = 127;
constexpr std::size_t MaxValueLength = 255;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Only a trailing '\r' is trimmed, so a CRLF line loses its CR when interpreted, while a CR
    // inside a line is kept.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view cutName(std::string_view name)
{
    // The cut comes before trimming, so leading spaces count towards the 127 bytes; reads and
    // writes cut names the same way and so find the same key.
    return trim(name.substr(0, std::min(name.size(), MaxNameLength)));
}

// One line of the file without its terminator ("\n"; a "\r" before it is part of the text and trimmed
// away when the line is interpreted).
struct Line
{
    std::string_view text;
    bool terminated = false;
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    // Empty content gives no lines, and a final "\n" adds no empty line after it.
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({content, false});
            break;
        }
        lines.push_back({content.substr(0, end), true});
        content.remove_prefix(end + 1);
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    // A missing ']' takes the rest of the line: "[abc" names section "abc".
    return trim(line.substr(0, close));
}

// The key name and value of a "key=value" line.
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view line)
{
    const std::string_view trimmed = trim(line);
    // A line starting with ';' is a comment, and a line with no '=' is not an entry.
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // The key stops at the first '=', and later '=' signs belong to the value: "a=b=c" gives key
    // "a" and value "b=c".
    return std::pair{trim(trimmed.substr(0, equals)), trim(trimmed.substr(equals + 1))};
}

struct Location
{
    std::optional<std::size_t> section; // index of the section's header line
    std::optional<std::size_t> entry;   // index of the key's line
    std::size_t lastContentLine = 0;    // last non-blank line of the section (the header at least)
};

Location locate(const std::vector<Line> &lines, std::string_view section, std::string_view key)
{
    Location where;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i].text)) {
            // A header after the matching section ends the search, so keys under a later section
            // of the same name are neither found nor replaced.
            if (inSection)
                break; // only the first section of that name counts
            inSection = SameTextIgnoringAsciiCase(*name, section);
            if (inSection) {
                where.section = i;
                where.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Comments and lines without '=' also count as content, so a new key goes after them.
        if (!trim(lines[i].text).empty())
            where.lastContentLine = i;
        if (const auto entry = entryOf(lines[i].text);
            entry && !where.entry && SameTextIgnoringAsciiCase(entry->first, key))
            where.entry = i;
    }
    return where;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string &path, std::string &content)
{
    content.clear();
    const TFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, so it does not end the file early.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::Failed;
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return ReadResult::Ok;
}

std::optional<std::string> valueIn(std::string_view content, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = splitLines(content);
    const Location where = locate(lines, cutName(section), cutName(key));
    if (!where.entry)
        return std::nullopt;
    // The value is parsed again from the same line; locate sets entry only on a line where entryOf
    // succeeded.
    return std::string(entryOf(lines[*where.entry].text)->second);
}

bool makeDirectories(const std::string &dir)
{
    struct stat st
    {
    };
    // An existing path ends the recursion, returning true only if it is a directory.
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = DirectoryOf(dir);
    // Parents are made first; a parent equal to dir stops the recursion where DirectoryOf gives no
    // shorter path.
    if (parent != dir && !makeDirectories(parent))
        return false;
    // EEXIST covers a directory that was created between the stat and the mkdir.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file content after one write: the value line of an existing key replaced, a missing key added after
// the last non-blank line of its section, a missing section added at the end.
std::string withEntry(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value)
{
    const std::vector<Line> lines = splitLines(content);
    // New lines take their ending from the first line alone: "\r\n" when that line has a CR before
    // its LF.
    const std::string newline =
        !lines.empty() && lines[0].terminated && !lines[0].text.empty() && lines[0].text.back() == '\r'
            ? "\r\n"
            : "\n";
    const std::string entry = std::string(key) + "=" + std::string(value);
    const Location where = locate(lines, section, key);

    std::string out;
    out.reserve(content.size() + entry.size() + section.size() + 8);
    auto appendLine = [&](const Line &line) {
        out += line.text;
        // A terminated line still holds its CR, if any, in text, so appending "\n" restores its
        // original ending.
        out += line.terminated ? "\n" : newline;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (where.entry && i == *where.entry) {
            const bool crlf = !lines[i].text.empty() && lines[i].text.back() == '\r';
            out += entry;
            // A replaced line keeps its own CRLF or LF; an unterminated last line gets the file's
            // style and so ends up terminated.
            out += crlf ? "\r\n" : lines[i].terminated ? "\n" : newline;
            continue;
        }
        // The unterminated last line stays unterminated unless the new entry follows it, which
        // needs a line break first. For example, writing y=2 into "[A]\r\nx=1" gives
        // "[A]\r\nx=1\r\ny=2\r\n".
        if (!lines[i].terminated && i + 1 == lines.size() &&
            !(where.section && !where.entry && i == where.lastContentLine)) {
            out += lines[i].text; // the last line keeps its missing terminator
        } else {
            appendLine(lines[i]);
        }
        if (where.section && !where.entry && i == where.lastContentLine)
            out += entry + newline;
    }
    // With no matching section, a line break is added first if the file lacks a final one, so the
    // new header starts its own line.
    if (!where.section) {
        if (!out.empty() && out.back() != '\n')
            out += newline;
        out += "[" + std::string(section) + "]" + newline + entry + newline;
    }
    return out;
}

} // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::string content;
    // Inside a batch the uncommitted copy is read, so reads see the batched writes.
    if (batch_)
        content = batch_->Content;
    else if (readWholeFile(path_, content) != ReadResult::Ok)
        content.clear();
    std::string value = valueIn(content, section, key).value_or(std::string(def));
    // The cut applies to stored values and the default alike.
    if (value.size() > MaxValueLength)
        value.resize(MaxValueLength);
    return value;
}

namespace {

// "0x", "0X" or "$" at the very start: hexadecimal; otherwise a signed decimal number (so "-$10" is neither).
std::optional<int32_t> parseInteger(std::string_view text)
{
    const bool hexPrefix0x = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // A '$' or "0x" prefix with no digits after it, or any non-hex character, gives no value.
    if (hexPrefix0x || (!text.empty() && text[0] == '$')) {
        text.remove_prefix(hexPrefix0x ? 2 : 1);
        if (text.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (const char c : text) {
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            // The check runs after each digit, so more than eight significant hex digits fail
            // instead of overflowing; "$FFFFFFFF" passes and becomes -1 below.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // INT32_MAX + 1 is allowed so that "-2147483648" parses; the same magnitude without a
        // minus is refused after negation.
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    // With an empty default a missing key cannot be parsed, so it gets def, just as bad text does.
    const std::string text = ReadString(section, key, "");
    return parseInteger(text).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // def is passed as 1 or 0, so a missing or unparsable key yields def itself; "2" or "-1" reads
    // as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

TIniFile::TPendingFile TIniFile::LoadForWrite() const
{
    TPendingFile pending;
    // A settings file that is a symbolic link is replaced where the link points.
    pending.Target = path_;
    struct stat st
    {
    };
    // lstat sees the link itself, and realpath follows it to the final path; if realpath fails,
    // the link's own path stays the target.
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *resolved = ::realpath(path_.c_str(), nullptr)) {
            pending.Target = resolved;
            std::free(resolved);
        }
    }
    // The replacement keeps the target's permission bits; a new file gets 0600.
    if (::stat(pending.Target.c_str(), &st) == 0)
        pending.Mode = st.st_mode & 07777;

    const ReadResult read = readWholeFile(pending.Target, pending.Content);
    // A missing file is not an error: Content stays empty and the directory chain is created for
    // the new file. The error message names the settings path, not the link target.
    if (read == ReadResult::Failed ||
        (read == ReadResult::Missing && !makeDirectories(DirectoryOf(pending.Target))))
        throw SettingsWriteError(ExtractName(path_));
    return pending;
}

void TIniFile::Replace(const TPendingFile &pending) const
{
    if (!WriteFileAtomically(pending.Target, pending.Content, pending.Mode,
                             "." + ExtractName(pending.Target) + "."))
        throw SettingsWriteError(ExtractName(path_));
}

void TIniFile::BeginBatch()
{
    // A batch already open is replaced and its uncommitted writes are dropped; if LoadForWrite
    // throws, batch_ keeps its earlier state.
    batch_ = LoadForWrite();
}

void TIniFile::CommitBatch()
{
    if (!batch_)
        return;
    // The batch ends before Replace, so if the replacement throws, the object is back to writing
    // through and the batched content is lost.
    const TPendingFile pending = std::move(*batch_);
    batch_.reset();
    Replace(pending);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    section = cutName(section);
    key = cutName(key);
    // A value is cut before its first CR or LF: "a\nb" is stored as "a".
    value = value.substr(0, value.find_first_of("\r\n"));
    if (batch_) {
        // In a batch only the copy in memory changes; the file stays as it is until CommitBatch.
        batch_->Content = withEntry(batch_->Content, section, key, value);
        return;
    }
    TPendingFile pending = LoadForWrite();
    pending.Content = withEntry(pending.Content, section, key, value);
    Replace(pending);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    // The signed decimal text is read back exactly by parseInteger, INT32_MIN included.
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
