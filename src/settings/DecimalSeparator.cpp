#include "settings/DecimalSeparator.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

char readSeparator()
{
    // "" takes LC_ALL, LC_NUMERIC or LANG from the environment without touching the process locale.
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return '.';
    char separator = '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, locale);
    if (radix != nullptr && std::strlen(radix) == 1)
        separator = radix[0];
    freelocale(locale);
    return separator;
}

} // namespace

char SystemDecimalSeparator()
{
    static const char separator = readSeparator();
    return separator;
}
