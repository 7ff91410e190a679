/*
 * Compares byte-string names with ASCII case folded, for both equality and the one sort order of
 * names.
 */
#include "base/CaseFold.h"

#include <algorithm>

bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // The sizes are checked first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool FoldedNameLess(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        // The first folded byte that differs decides: "Abc" comes before "abd" because 'c' < 'd'.
        if (x != y)
            return x < y;
    }
    // When one name begins the other, the shorter comes first: "ab" before "abc".
    if (a.size() != b.size())
        return a.size() < b.size();
    // The raw bytes break ties, so "A" (65) comes before "a" (97) and distinct names are never
    // equal.
    return a < b;
}
