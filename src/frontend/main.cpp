// The command players type: the game on any terminal. The game speaks CP932 only; this small
// filter runs it with pipes on both sides, converts between CP932 and the terminal's character
// set, edits the typed line itself on a terminal, then ends the way the game ended.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/convert.h"
#include "frontend/relay.h"
#include "platform/posix/environment_locale.h"
#include "platform/posix/standard_streams.h"

namespace {

constexpr const char* usage =
    "使い方: marutebo [-h | --help | --version]\n"
    "  マルテボを端末の文字コードで遊びます (ゲームは CP932 で話し、ここで変換します)。\n"
    "  セーブファイルは、フォルダーを付けない名前なら、いまのフォルダーに書かれます。\n"
    "  行の編集: ← → Home End、Backspace、Delete、Ctrl-U、Ctrl-W、Ctrl-K、↑ ↓ (履歴)。\n"
    "  Ctrl-D (空の行で) で入力を終えるとゲームも終わり、Ctrl-C で中断します。\n"
    "  個数や金額の問いに 0 と答えると、その行動を取り消します。\n"
    "  パイプにも使えます: printf '1\\n丸亀屋\\n0\\n' | marutebo\n"
    "  詳しくは man marutebo を見てください。\n"
    "Usage: marutebo [-h | --help | --version]\n"
    "  Plays marutebo in the terminal's character set (the game speaks CP932; this converts).\n"
    "  A save file named without a folder is written in the current folder.\n"
    "  Line editing: Left, Right, Home, End, Backspace, Delete, Ctrl-U, Ctrl-W, Ctrl-K,\n"
    "  Up and Down (history).\n"
    "  Ctrl-D on an empty line ends the input, and the game with it; Ctrl-C stops the game.\n"
    "  Answering 0 to a count or an amount cancels that action.\n"
    "  Works through pipes too: printf '1\\nMaruteya\\n0\\n' | marutebo\n"
    "  More in man marutebo.\n";

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool is_program(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// This program's own resolved path, so that a link to the front end finds the game too: from
// /proc, or where there is none from an absolute argv[0]. Empty when neither says.
std::string own_path(const char* argv0) {
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self) != nullptr) return self;
    if (argv0 != nullptr && argv0[0] == '/' && realpath(argv0, self) != nullptr) return self;
    return "";
}

// The game, by an absolute path only, never by a bare name (which the system would look for in
// the current folder, where anyone may have put a program of that name) and never the front
// end itself. Installed, it is a private program of the package (MARUTEBO_GAME_FROM_FRONT_END,
// a path relative to the front end's folder); in the build folder it lies beside the front
// end; where the front end cannot tell where it is, it is the installed path the build knows.
// Empty when none of these is a program.
std::string find_game(const char* argv0) {
    const std::string self = own_path(argv0);
    if (!self.empty()) {
        const std::string folder = folder_of(self);
        const std::string installed = folder + MARUTEBO_GAME_FROM_FRONT_END;
        if (is_program(installed)) return installed;
        const std::string beside = folder + "marutebo";
        if (is_program(beside) && !same_file(beside, self)) return beside;
    }
    if (is_program(MARUTEBO_INSTALLED_GAME) && (self.empty() || !same_file(MARUTEBO_INSTALLED_GAME, self))) {
        return MARUTEBO_INSTALLED_GAME;
    }
    return "";
}

// The terminal's character set, by the locale rule both programs keep (LC_CTYPE's alone; a
// missing locale is unset; plain ASCII is UTF-8), made this process's own: the line editor
// reads and measures the terminal's characters by it. When LC_CTYPE's own locale is missing,
// UTF-8 is taken, and said.
std::string terminal_set(std::string& said) {
    const environment_locale& environment = the_environment_locale();
    uselocale(environment.locale);
    if (!environment.missing_ctype.empty()) {
        said = "marutebo: ロケール " + environment.missing_ctype +
               " がないため UTF-8 とみなします (locale not installed; taking UTF-8)\n";
    }
    return environment.set;
}

// Text of the front end's own, UTF-8 in the source, written in the terminal's set.
int write_text(converters& c, std::string_view utf8, std::FILE* stream) {
    std::string text;
    show_front_end_text(c, utf8, text);
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : 1;
}

// The first argument the front end cannot take: after an option it knows, the next one.
std::string_view unknown_argument(int argc, char** argv) {
    const std::string_view first = argv[1];
    const bool known = first == "-h" || first == "--help" || first == "--version";
    return known && argc > 2 ? argv[2] : first;
}

}  // namespace

int main(int argc, char** argv) {
    open_closed_standard_streams();
    std::string said;
    const std::string set = terminal_set(said);
    converters c{};
    if (!open_converters(set.c_str(), c)) {
        std::fprintf(stderr, "marutebo: %s と CP932 の変換ができません (no converter)\n",
                     set.c_str());
        return 1;
    }
    if (!said.empty()) write_text(c, said, stderr);
    int status = 0;
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (argc == 2 && (option == "-h" || option == "--help")) {
        status = write_text(c, usage, stdout);
    } else if (argc == 2 && option == "--version") {
        status = std::puts("marutebo " MARUTEBO_VERSION " (terminal front end)") == EOF ? 1 : 0;
    } else if (argc > 1) {
        const std::string_view unknown = unknown_argument(argc, argv);
        std::fprintf(stderr, "marutebo: ");
        std::fwrite(unknown.data(), 1, unknown.size(), stderr);
        write_text(c, ": この引数は使えません (unknown argument)\n", stderr);
        write_text(c, usage, stderr);
        status = 2;
    } else if (const std::string game = find_game(argv[0]); game.empty()) {
        write_text(c, "marutebo: ゲーム本体が見つかりません (the game program is not installed)\n",
                   stderr);
        status = 127;
    } else {
        status = relay_game(game, c);
    }
    close_converters(c);
    return status;
}
