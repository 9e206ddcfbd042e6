// marutebo-play: the game on any terminal. The game speaks CP932 only; this small filter runs
// it with pipes on both sides and converts between CP932 and the terminal's character set,
// then ends the way the game ended.
#include <langinfo.h>
#include <strings.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/convert.h"
#include "frontend/relay.h"

namespace {

constexpr const char* usage =
    "使い方: marutebo-play [--help | --version]\n"
    "  マルテボを端末の文字コードで遊びます (ゲームは CP932 で話し、ここで変換します)。\n"
    "  パイプにも使えます: printf '1\\n丸亀屋\\n0\\n' | marutebo-play\n"
    "Usage: marutebo-play [--help | --version]\n"
    "  Plays marutebo in the terminal's character set (the game speaks CP932; this converts).\n"
    "  Works through pipes too: printf '1\\nMaruteya\\n0\\n' | marutebo-play\n";

// The game is the marutebo beside this program's own resolved path, so a link to the front
// end finds it too.
std::string game_beside_me() {
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self) == nullptr) return "marutebo";
    std::string path = self;
    return path.substr(0, path.rfind('/') + 1) + "marutebo";
}

// The terminal's character set. Plain ASCII (the C locale, LANG unset) is taken as UTF-8, as
// modern runtimes do: such a terminal is almost always a UTF-8 one.
std::string terminal_set() {
    std::setlocale(LC_ALL, "");
    const std::string set = nl_langinfo(CODESET);
    return set == "ANSI_X3.4-1968" || set == "ASCII" ? "UTF-8" : set;
}

bool speaks_cp932(const std::string& set) {
    for (const char* name : {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J"}) {
        if (strcasecmp(set.c_str(), name) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view option = argv[1];
        if (argc == 2 && option == "--help") return std::fputs(usage, stdout) == EOF ? 1 : 0;
        if (argc == 2 && option == "--version") {
            return std::puts("marutebo-play (marutebo) 1.3.1") == EOF ? 1 : 0;
        }
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string game = game_beside_me();
    const std::string set = terminal_set();
    if (speaks_cp932(set)) return play_directly(game);  // nothing to convert
    converters c{};
    if (!open_converters(set.c_str(), c)) {
        std::fprintf(stderr, "marutebo-play: %s と CP932 の変換ができません (no converter)\n",
                     set.c_str());
        return 1;
    }
    const int status = relay_game(game, set == "UTF-8", c);
    close_converters(c);
    return status;
}
