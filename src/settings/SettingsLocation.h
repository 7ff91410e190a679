#pragma once

#include <string>

// $XDG_CONFIG_HOME/dralvo/DRAL16.INI; ~/.config/dralvo/DRAL16.INI when XDG_CONFIG_HOME is unset, empty
// or not absolute. The home directory is $HOME, or the password database's entry when HOME is unset.
std::string SettingsFilePath();
