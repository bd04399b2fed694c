// The BIOS version in an image's BMP structure, as tx_prom prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "03.05.00.10.02": four bytes of the version dword, then a fifth from BMP
// version 5 on. Bytes beyond length read 0. None when the BMP structure is
// of version 0, which holds no version.
std::optional<std::string> BiosVersionText(const std::uint8_t* image, std::uint32_t length,
                                           std::uint32_t bmp);
