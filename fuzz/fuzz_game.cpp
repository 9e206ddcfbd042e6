// A whole game, from the opening question on, played by arbitrary input bytes under a frozen
// clock. Saves and loads reach real files in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/string_console.h"
#include "game/entry.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_folder(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    string_input in(std::string(reinterpret_cast<const char*>(data), size));
    string_output out;
    play_marutebo(in, out, [] { return std::int64_t{1767225600}; });
    return 0;
}
