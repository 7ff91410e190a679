#include "settings/SettingsErrors.h"

SettingsWriteError::SettingsWriteError(std::string_view fileName)
    : std::runtime_error("Unable to write to " + std::string(fileName))
{
}

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value")
{
}
