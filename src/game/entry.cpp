// The title banner and the question whether to start. One start of the program plays at
// most one game.
#include "game/entry.h"

#include "foundation/console.h"
#include "game/month_loop.h"
#include "journal/game_journal.h"

namespace {

void ask_to_start(console& io, random_source& random) {
    write_line(io, "マルテボVer1.3.1"_cp932);
    write_line(io);
    write_line(io, "--------------------------------------");
    write_line(io, "ゲームを始めますか?(y→1/n→2)"_cp932);
    for (;;) {
        const int answer = ask_number(io, {"もう一度入力してください!!(y→1/n→2)"_cp932});
        if (answer == 1) {
            run_game(io, random);
            return;
        }
        if (answer == 2) {
            write_line(io, "では終了します。"_cp932);
            journal_game_end(game_ending::quit);
            return;
        }
        // The question itself is not repeated, and the rest of the line stays to be read.
        write_line(io, "正しい入力では、ありません!!"_cp932);
        write_line(io, "もう一度入力してください!!(y→1/n→2)"_cp932);
    }
}

}  // namespace

int play_marutebo(console_input& in, console_output& out, clock_source clock) {
    console io{in, out};
    random_source random{1, std::move(clock)};
    try {
        ask_to_start(io, random);
    } catch (const input_ended&) {
        // The player's input is over: a normal way to finish, with nothing more written.
    } catch (const output_failed&) {
        return 1;  // the game went on unseen: stop, and do not call that success
    }
    return 0;
}
