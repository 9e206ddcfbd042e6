// The command players type: the game on any terminal. The game speaks CP932 only; this small
// filter runs it with pipes on both sides, converts between CP932 and the terminal's character
// set, edits the typed line itself on a terminal, then ends the way the game ended.
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/convert.h"
#include "frontend/relay.h"

namespace {

constexpr const char* usage =
    "使い方: marutebo [--help | --version]\n"
    "  マルテボを端末の文字コードで遊びます (ゲームは CP932 で話し、ここで変換します)。\n"
    "  行の編集: ← → Home End、Backspace、Delete、Ctrl-U、Ctrl-W、Ctrl-K、↑ ↓ (履歴)。\n"
    "  パイプにも使えます: printf '1\\n丸亀屋\\n0\\n' | marutebo\n"
    "Usage: marutebo [--help | --version]\n"
    "  Plays marutebo in the terminal's character set (the game speaks CP932; this converts).\n"
    "  Line editing: Left, Right, Home, End, Backspace, Delete, Ctrl-U, Ctrl-W, Ctrl-K,\n"
    "  Up and Down (history).\n"
    "  Works through pipes too: printf '1\\nMaruteya\\n0\\n' | marutebo\n";

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool is_program(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The game, found from this program's own resolved path, so a link to the front end finds it
// too: installed, it is a private program of the package (MARUTEBO_GAME_FROM_FRONT_END, a
// path relative to the front end's folder); in the build folder it lies beside the front end.
std::string find_game() {
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self) == nullptr) return "marutebo";
    const std::string folder = folder_of(self);
    const std::string installed = folder + MARUTEBO_GAME_FROM_FRONT_END;
    if (is_program(installed)) return installed;
    const std::string beside = folder + "marutebo";
    return beside == self ? installed : beside;  // never the front end itself
}

// The terminal's character set. Plain ASCII (the C locale, LANG unset) is taken as UTF-8, as
// modern runtimes do: such a terminal is almost always a UTF-8 one, and its characters are
// then read and measured as UTF-8. Every name of CP932 and Shift_JIS is converted as CP932,
// which leaves the game's bytes as they are.
std::string terminal_set() {
    std::setlocale(LC_ALL, "");
    const std::string set = nl_langinfo(CODESET);
    if (set == "ANSI_X3.4-1968" || set == "ASCII") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        return "UTF-8";
    }
    for (const char* cp932 : {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J"}) {
        if (strcasecmp(set.c_str(), cp932) == 0) return "CP932";
    }
    return set;
}

// Text of the front end's own, UTF-8 in the source, written in the terminal's set.
int write_text(converters& c, std::string_view utf8, std::FILE* stream) {
    std::string text;
    show_front_end_text(c, utf8, text);
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string set = terminal_set();
    converters c{};
    if (!open_converters(set.c_str(), c)) {
        std::fprintf(stderr, "marutebo: %s と CP932 の変換ができません (no converter)\n",
                     set.c_str());
        return 1;
    }
    int status = 0;
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (argc == 2 && option == "--help") {
        status = write_text(c, usage, stdout);
    } else if (argc == 2 && option == "--version") {
        status = std::puts("marutebo 1.3.1 (terminal front end)") == EOF ? 1 : 0;
    } else if (argc > 1) {
        write_text(c, usage, stderr);
        status = 2;
    } else {
        status = relay_game(find_game(), c);
    }
    close_converters(c);
    return status;
}
