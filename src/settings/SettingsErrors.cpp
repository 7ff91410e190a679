/*
 * Builds the messages of the two settings exceptions from a file name or from the text that failed
 * to convert.
 */
#include "settings/SettingsErrors.h"

SettingsWriteError::SettingsWriteError(std::string_view fileName)
    : std::runtime_error(std::string("Unable to write to ").append(fileName))
{
}

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error(std::string(1, '\'').append(text).append("' is not a valid floating point value"))
{
}
