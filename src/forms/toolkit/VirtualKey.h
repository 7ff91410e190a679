#pragma once

#include <cstdint>

// Key codes as the key handlers of the windows are given them (the virtual-key numbering: Del 46, F5 116).
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_F5 = 116;

// The virtual-key code of a Qt key; 0 for a key without one.
uint16_t VirtualKeyOf(int qtKey);
