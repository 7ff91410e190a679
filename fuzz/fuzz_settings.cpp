// Feeds arbitrary bytes to the settings file reader and writer and to the number text reader.
// The first byte picks the decimal separator; the rest is the file's content and a number text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "settings/FloatText.h"
#include "settings/IniFile.h"
#include "settings/Real48.h"
#include "settings/SettingsErrors.h"
#include "settings/SettingsSchema.h"

namespace {

const std::string &scratchFile()
{
    static const std::string path = [] {
        std::string dir = "/tmp/dralvo-fuzz-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr)
            std::abort();
        return dir + "/DRAL16.INI";
    }();
    return path;
}

void checkNumberText(const std::string &text, char separator)
{
    try {
        const long double value = StrToFloat(text, separator);
        const Real48 stored = Real48::FromExtended(value);
        const std::string written = FloatToStr(stored.Value(), separator);
        // What we write must read back to the same 6-byte real.
        if (!(Real48::FromExtended(StrToFloat(written, separator)) == stored))
            std::abort();
    } catch (const EConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char separator = (data[0] & 1) ? ',' : '.';
    const std::string content(reinterpret_cast<const char *>(data + 1), size - 1);

    checkNumberText(content.substr(0, 80), separator);

    const std::string &path = scratchFile();
    if (FILE *file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    TIniFile ini(path);
    using namespace SettingsSchema;
    (void)ini.ReadInteger(Top.Section, Top.Key, Top.Default);
    (void)ini.ReadBool(UseTargets.Section, UseTargets.Key, false);
    const std::string total = ini.ReadString(TotalSpaceDeleted.Section, TotalSpaceDeleted.Key, "0");
    checkNumberText(total, separator);
    try {
        ini.WriteString(TargetName[1].Section, TargetName[1].Key, "B");
        ini.WriteInteger(Left.Section, Left.Key, -7);
        // A written key must read back, whatever the rest of the file holds.
        if (ini.ReadString(TargetName[1].Section, TargetName[1].Key, "") != "B" ||
            ini.ReadInteger(Left.Section, Left.Key, 0) != -7)
            std::abort();
    } catch (const SettingsWriteError &) {
    }
    return 0;
}
