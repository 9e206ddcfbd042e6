// The packets the page's modules answer with: records one after another, each a kind byte,
// a length (4 bytes, little-endian) and that many bytes (text-addon.js reads them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline void add_record(std::string& packet, char kind, std::string_view bytes) {
    packet += kind;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8) packet += static_cast<char>(size >> shift & 0xFF);
    packet += bytes;
}
