#pragma once

// The decimal point of LC_NUMERIC of the user's locale as the environment gives it (LC_ALL, LC_NUMERIC,
// LANG), read once on the first call through newlocale/nl_langinfo_l; the process locale is never changed
// or consulted. '.' when the locale is absent or not installed, or its decimal point is not one byte.
char SystemDecimalSeparator();
