#pragma once

#include <string_view>

// ASCII case folding: 'A' to 'Z' become 'a' to 'z', every other byte stays (names are bytes, not text in
// any one encoding).
constexpr char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a and b are equal after FoldAscii.
bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b);

// The one order of names in the file controls: by their folded bytes (compared unsigned), a name before
// the longer names it begins, and names equal when folded by their own bytes.
bool FoldedNameLess(std::string_view a, std::string_view b);
