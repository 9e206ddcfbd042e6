// Ctrl-C raised through the console (GenerateConsoleCtrlEvent, the way a key press goes) at a
// point this probe chooses, for the wine test: "outside" before any save, "inside" while a
// save is in progress. Outside, the program ends at once; inside, it goes on to the end of
// the save and ends there, before it writes anything more. Either way it exits with the
// Ctrl-C status and "not ended" never shows.
#include <windows.h>

#include <string_view>

#include "platform/console_setup.h"
#include "platform/windows/console_control.h"

namespace {

void say(std::string_view line) { write_standard_output(line.data(), line.size()); }

// The handler runs on a thread of its own, once the console has passed the event on.
bool handler_has_run() {
    for (int waited = 0; waited < 1000; ++waited) {
        if (interruption_waiting()) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    set_up_console();
    const std::string_view where = argc > 1 ? argv[1] : "";
    if (where == "outside") {
        say("raising Ctrl-C\n");
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(10000);  // the handler ends the program long before this
    } else if (where == "inside") {
        begin_uninterrupted();
        say("raising Ctrl-C inside a save\n");
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!handler_has_run()) {
            say("the handler did not run\n");
            return 2;
        }
        say("the save goes on\n");
        end_uninterrupted();
    }
    say("not ended\n");
    return 1;
}
