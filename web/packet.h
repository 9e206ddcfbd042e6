// What the page's modules are given and answer with. Given: bytes, as an address in the
// module's memory and a length (text-addon.js puts them there). Answered: packets of records
// one after another, each a kind byte, a length (4 bytes, little-endian) and that many bytes
// (text-addon.js reads them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline std::string_view bytes_at(const char* at, int size) {
    return std::string_view(at, static_cast<std::size_t>(size));
}

inline void add_record(std::string& packet, char kind, std::string_view bytes) {
    packet += kind;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8) packet += static_cast<char>(size >> shift & 0xFF);
    packet += bytes;
}
