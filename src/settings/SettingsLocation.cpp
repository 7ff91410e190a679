/*
 * Works out the settings file path from XDG_CONFIG_HOME or from the home directory, falling back
 * to the password database and then to the root directory.
 */
#include "settings/SettingsLocation.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "settings/SettingsSchema.h"

std::string SettingsSchema::DefaultCurrentDirectory()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    if (const passwd *entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0')
        return entry->pw_dir;
    return "/";
}

std::string SettingsFilePath()
{
    std::string base;
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is empty or relative is ignored.
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        base = SettingsSchema::DefaultCurrentDirectory();
        // A home of "/" already ends in a slash, giving "/.config" rather than "//.config".
        if (base.empty() || base.back() != '/')
            base += '/';
        base += ".config";
    }
    if (base.back() != '/')
        base += '/';
    return base + "dralvo/DRAL16.INI";
}
