/*
 * Goes through the listing line by line and returns the bracketed number of the first entry whose
 * bus, device and function all equal the location; lines of any other shape are passed over.
 */
#include "rescue/adapter_number.h"

#include <cstdio>
#include <string>

std::optional<unsigned> AdapterNumberAt(std::string_view listing, const CardLocation& location) {
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    const std::string line(listing.substr(0, end));
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (line.empty() || line[0] != '<') continue;
    const std::size_t bus = line.find(" Bus=");
    if (bus == std::string::npos) continue;
    unsigned number = 0;
    unsigned busNumber = 0;
    unsigned device = 0;
    unsigned function = 0;
    char kind[4] = {};
    char close = 0;
    // Both fields must convert, so "<12>" gives 12, while "<12" and "<x>" are passed over.
    if (std::sscanf(line.c_str(), "<%u%c", &number, &close) != 2 || close != '>') continue;
    if (std::sscanf(line.c_str() + bus, " Bus=%2xh %3[A-Z], Device=%2xh, Function=%2xh", &busNumber,
                    kind, &device, &function) != 4)
      continue;
    if (busNumber == location.bus && device == location.device && function == location.function)
      return number;
  }
  return std::nullopt;
}
