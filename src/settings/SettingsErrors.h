#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Raised when the settings file cannot be replaced; the message names the file ("Unable to write to
// DRAL16.INI"). The file on disk is then unchanged.
class SettingsWriteError : public std::runtime_error
{
  public:
    explicit SettingsWriteError(std::string_view fileName);
};

// Raised when a text is not a number ("'2.25MB' is not a valid floating point value"), with the offending
// text as it was given.
class EConvertError : public std::runtime_error
{
  public:
    explicit EConvertError(std::string_view text);
};
