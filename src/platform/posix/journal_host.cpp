// The terminal front end starts the game as "marutebo --gather-output [--journal 3 [--resume
// [--resumed-shown]] [--sync] [--daily SECONDS]]" or "marutebo --replay 3", with the journal's file open on
// descriptor 3: read from its start for a resume or a replay, appended to for a record. With
// --sync each answer is on the disk before the game acts on it (a player at a keyboard; a
// script's answers need not wait). --daily makes a new game the day's, from that first second.
// With --resumed-shown the front end has shown the resumed part itself, with the player's
// answers: the game plays it again without writing it. --gather-output lets the game's lines
// gather before they are written (gathered_output.h).
#include "platform/journal_host.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "journal/journal_format.h"
#include "platform/console_setup.h"
#include "platform/posix/gathered_output.h"
#include "platform/posix/system_calls.h"

namespace {

constexpr int journal_descriptor = 3;

bool syncing = false;  // each hand-over is on the disk before the game goes on
bool broken = false;
std::size_t journal_bytes = 0;  // in the journal so far, a resumed game's record included

bool read_whole(int fd, std::string& text) {
    char block[65536];
    while (text.size() <= longest_journal_bytes) {
        const ssize_t got = system_calls::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text.append(block, static_cast<std::size_t>(got));
    }
    return true;  // too large: the reader says so
}

void say_broken(const char* why) {
    flush_standard_output();  // the line comes after what the game showed before it
    std::fprintf(stderr, "marutebo: the journal cannot be written (%s); the game goes on without it\n", why);
    broken = true;
}

}  // namespace

journal_setup journal_from_host(int argc, char** argv) {
    journal_setup setup;
    // The front end reads the game's output through a pipe: it may gather.
    if (argc >= 2 && std::string_view(argv[1]) == "--gather-output") {
        gather_standard_output();
        --argc;
        ++argv;
    }
    const auto argument = [&](int i) { return i < argc ? std::string_view(argv[i]) : ""; };
    if (argc == 3 && argument(1) == "--replay" && argument(2) == "3") {
        setup.request = journal_request::replay;
        setup.watched_piece_bytes = 64 << 10;  // a line a write would be a write(2) a line
    } else if (argc >= 3 && argc <= 8 && argument(1) == "--journal" && argument(2) == "3") {
        setup.request = journal_request::record;
        for (int i = 3; i < argc; ++i) {
            std::int64_t first = 0;
            const std::string_view next = argument(i + 1);
            if (argument(i) == "--resume") {
                setup.request = journal_request::resume;
            } else if (argument(i) == "--resumed-shown") {
                setup.resumed_shown = resumed_part_shown::by_host;
            } else if (argument(i) == "--sync") {
                syncing = true;
            } else if (argument(i) == "--daily" &&
                       std::from_chars(next.data(), next.data() + next.size(), first).ptr ==
                           next.data() + next.size() && !next.empty()) {
                setup.daily_first_second = first;
                ++i;
            } else {
                return {};
            }
        }
    } else {
        return {};
    }
    setup.each_answer = syncing;
    if (setup.request != journal_request::record &&
        !read_whole(journal_descriptor, setup.recorded)) {
        setup.recorded.clear();  // read as an empty journal, which is refused
    }
    journal_bytes = setup.recorded.size();
    return setup;
}

void write_to_host_journal(std::string_view records) {
    if (broken) return;
    if (passes_journal_bound(journal_bytes, records.size())) {
        flush_standard_output();
        std::fputs(journal_bound_passed, stderr);
    }
    while (!records.empty()) {
        const ssize_t written = system_calls::write(journal_descriptor, records.data(), records.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return say_broken(written < 0 ? std::strerror(errno) : "nothing written");
        records.remove_prefix(static_cast<std::size_t>(written));
    }
    if (syncing && system_calls::fsync(journal_descriptor) != 0) say_broken(std::strerror(errno));
}

// The terminal front end plays a journal again itself for its months (--history).
void show_replayed_reports(std::string_view) {}

// The terminal front end plays no watched journal on.
void offer_play_on_journal(std::string_view) {}
