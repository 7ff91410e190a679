#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Test images made with ImageMagick in a temporary directory.
std::string MakeImage(const std::string &dir, const std::string &name, const std::string &spec);
std::vector<uint8_t> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
// An 8-bit grey PNG of width x height whose image data holds only its first rows rows, all of value.
std::vector<uint8_t> PngGrey(uint32_t width, uint32_t height, uint32_t rows, uint8_t value);
