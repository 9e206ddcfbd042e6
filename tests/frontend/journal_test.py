#!/usr/bin/env python3
"""Every game kept as it is played: a replay gives the game's dialogue exactly, a game cut off
is resumed where it was with the draws it had, and a bad journal is refused without a trace.

Usage: journal_test.py FRONT_END CASES_FOLDER
"""
import os
import pathlib
import re
import select
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, missing, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402
from pty_terminal import terminal  # noqa: E402

CLOCK = "2026-01-01 00:00:00"
# A save of month 1 with 900 in funds, of a store named 大和屋.
LOADED_SAVE = "大和屋\r\n900\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n".encode("cp932")
LATER = "2026-07-01 12:00:00"


TERMINAL = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TZ="UTC", TERM="xterm")


def environment(state):
    return dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TZ="UTC", XDG_STATE_HOME=state,
                ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                    "allocator_release_to_os_interval_ms=-1"])))


def play(front_end, state, folder, typed, *arguments, clock=CLOCK):
    return subprocess.run([front_end, *arguments], input=typed, capture_output=True, cwd=folder,
                          env=dict(environment(state), **frozen_at(clock)), timeout=60)


def journals(state):
    folder = pathlib.Path(state) / "marutebo"
    return sorted(folder.glob("*.journal")) if folder.is_dir() else []


def replays_equal_the_games(front_end, cases):
    """Each black-box case through the front end, then watched again into a pipe."""
    for case in sorted(pathlib.Path(cases).iterdir()):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state")
            typed = (case / "input.txt").read_bytes()
            played = play(front_end, state, folder, typed)
            again = play(front_end, state, folder, b"", "--replay")
            check(again.returncode == 0 and again.stdout == played.stdout and not again.stderr,
                  f"{case.name}: the replay is the game's dialogue exactly {again.stderr!r}")
            kept = journals(state)
            modes = [stat.S_IMODE(os.stat(path).st_mode) for path in kept]
            check(len(kept) == 1 and modes == [0o600] and
                  stat.S_IMODE(os.stat(os.path.dirname(kept[0])).st_mode) == 0o700,
                  f"{case.name}: one journal, 0600, in a folder of 0700")
            check(kept[0].read_bytes().endswith(b"\n") and b"\ne " in kept[0].read_bytes(),
                  f"{case.name}: the game is kept as finished")


class cut_off_game:
    """The front end on pipes, its player typing the lines, hung up (or sent the signal
    given) once it asks the text; then_end_input ends its input just after."""

    def __init__(self, front_end, state, folder, typed, asked, signal_number=signal.SIGHUP,
                 then_end_input=False):
        self.process = subprocess.Popen(
            [front_end], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            cwd=folder, env=dict(environment(state), **frozen_at(CLOCK)))
        # Typed from a thread of its own while the output is read here: a long script's input
        # written whole first would wait for ever on a front end waiting for its output to be read.
        writer = threading.Thread(target=self.type, args=(typed,), daemon=True)
        writer.start()
        self.seen = b""
        deadline = time.monotonic() + 30
        while asked.encode() not in self.seen and time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 1)
            if ready:
                got = os.read(self.process.stdout.fileno(), 65536)
                if not got:
                    break
                self.seen += got
        self.process.send_signal(signal_number)
        if then_end_input:
            writer.join()
            self.process.stdin.close()
        self.seen += self.process.stdout.read()
        self.status = self.process.wait(timeout=30)

    def type(self, typed):
        try:
            self.process.stdin.write(typed)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass  # the front end ended (it was cut off) before it read all of it


def odd_names_replay(front_end):
    """Store and file names made of what the journal must write otherwise ("-" alone is its
    empty field, "%" its escape, the space its separator): each game, saved and loaded under
    that name (a file name the game takes holds no space), is watched again exactly."""
    for store in ["-", "--", "%", "%2D", "a b", "~!", "丸亀屋"]:
        name = store.replace(" ", "")
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state")
            typed = f"1\n{store}\n8 {name}\n9 {name}\n2\n30\nx\n0\n".encode()
            played = play(front_end, state, folder, typed)
            again = play(front_end, state, folder, b"", "--replay")
            check(played.returncode == 0 and again.returncode == 0 and again.stdout == played.stdout
                  and os.path.exists(os.path.join(folder, name)),
                  f"a store named {store!r}, a save {name!r}: the replay is the game's dialogue exactly "
                  f"{again.stderr!r}")


def resumed_games_go_on_as_never_cut(front_end):
    """Month 1 played (a save and a load in it), cut off at the month's end, resumed later
    under another clock: the played part is shown again exactly, no file of it is touched,
    and month 2's save is the save of the game never cut off."""
    first = "1\n丸亀屋\n8 kept.sav\n9 loaded.sav\n2\n30\n".encode()
    rest = b"x\n8 month2.sav\n0\n"
    with tempfile.TemporaryDirectory() as whole, tempfile.TemporaryDirectory() as cut:
        for folder in (whole, cut):
            pathlib.Path(folder, "loaded.sav").write_bytes(LOADED_SAVE)
        never_cut = play(front_end, os.path.join(whole, "state"), whole, first + rest)
        state = os.path.join(cut, "state")
        game = cut_off_game(front_end, state, cut, first, "何か1文字")
        pathlib.Path(cut, "kept.sav").unlink()
        pathlib.Path(cut, "loaded.sav").write_bytes(b"changed since\r\n")
        resumed = play(front_end, state, cut, rest, "--resume", clock=LATER)
        check(resumed.returncode == 0, f"--resume goes on {resumed.stderr!r}")
        check(resumed.stdout.startswith(game.seen) and len(game.seen) > 1000,
              "the played part's dialogue is shown again exactly")
        check(pathlib.Path(cut, "month2.sav").read_bytes() ==
              pathlib.Path(whole, "month2.sav").read_bytes(),
              "month 2's save is byte for byte the save of the game never cut off")
        check(not pathlib.Path(cut, "kept.sav").exists() and
              pathlib.Path(cut, "loaded.sav").read_bytes() == b"changed since\r\n",
              "the played part's save is not written again, its load not read again")
        check(never_cut.stdout.count("大和屋".encode()) == resumed.stdout.count("大和屋".encode()),
              "the played part's load gives what it gave then")
        again = play(front_end, state, cut, b"", "--resume")
        check(again.returncode == 1 and again.stdout == b"" and again.stderr.count(b"\n") == 1,
              "--resume with no unfinished game: one line and status 1")


def long_games_resume(front_end):
    """A game of 12,000 months, a load in each (a journal of some 2 MB), cut off: resumed, it
    goes on as the game never cut off."""
    last = LOADED_SAVE.replace("大和屋".encode("cp932"), "最後屋".encode("cp932"))
    first = b"1\nA\n" + b"9 loaded.sav\n10\nx\n" * 12000 + b"9 last.sav\n"
    rest = b"2\n30\nx\n8 after.sav\n0\n"
    with tempfile.TemporaryDirectory() as whole, tempfile.TemporaryDirectory() as cut:
        for folder in (whole, cut):
            pathlib.Path(folder, "loaded.sav").write_bytes(LOADED_SAVE)
            pathlib.Path(folder, "last.sav").write_bytes(last)
        play(front_end, os.path.join(whole, "state"), whole, first + rest)
        state = os.path.join(cut, "state")
        cut_off_game(front_end, state, cut, first, "最後屋")
        size = sum(path.stat().st_size for path in journals(state))
        resumed = play(front_end, state, cut, rest, "--resume")
        check(size > 1 << 20 and resumed.returncode == 0 and
              pathlib.Path(cut, "after.sav").read_bytes() == pathlib.Path(whole, "after.sav").read_bytes(),
              f"a 12,000-month game cut off ({size} bytes of journal) goes on as never cut "
              f"{resumed.stderr[-200:]!r}")


def peak_of(front_end, state, folder, *arguments):
    """The largest resident memory (KiB) of the front end and the game it ran, as GNU time
    measures it (a program forked from this test would start at the test's own size), its
    exit status and its output."""
    with tempfile.NamedTemporaryFile() as measured:
        ran = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measured.name, front_end, *arguments],
                             stdin=subprocess.DEVNULL, capture_output=True, cwd=folder,
                             env=dict(environment(state), **frozen_at(CLOCK)), timeout=60)
        return int(pathlib.Path(measured.name).read_text().split()[-1]), ran.returncode, ran.stdout


def long_replays_stream(front_end):
    """A 10,000-month game (some 15 MB of dialogue) replayed into a pipe is written as the game
    gives it. What grows with the journal is its records, held by the check made first (as
    --history makes it) and by the game: at their largest the front end and its game hold no
    more than --history does and a few pieces of 64 KiB, not the dialogue."""
    if missing("/usr/bin/time"):
        return
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        pathlib.Path(folder, "loaded.sav").write_bytes(LOADED_SAVE)
        played = play(front_end, state, folder, b"1\nA\n" + b"9 loaded.sav\n10\nx\n" * 10000 + b"0\n")
        replayed_kib, status, replayed = peak_of(front_end, state, folder, "--replay")
        checked_kib, _, _ = peak_of(front_end, state, folder, "--history")
        check(status == 0 and replayed == played.stdout and len(replayed) > 15_000_000 and
              replayed_kib < checked_kib + 2048,
              f"{len(replayed)} bytes replayed in a peak of {replayed_kib} KiB; --history's {checked_kib} KiB")


def unfinished_games_are_listed_and_chosen(front_end):
    """--games lists the unfinished games, the one played last (its journal written last)
    first, each with its store and month; --resume NAME, or a path to it, goes on with the one
    named, and plain --resume with the one played last. A name that is no unfinished game of
    the folder is refused in one line."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        cut_off_game(front_end, state, folder, "1\n甲屋\n10\n".encode(), "何か1文字")
        cut_off_game(front_end, state, folder, "1\n乙屋\n".encode(), "何をしますか")
        first, second = journals(state)
        os.utime(first, ns=(10**18, 2 * 10**18))  # played last: written after the other
        os.utime(second, ns=(10**18, 10**18))
        listed = play(front_end, state, folder, b"", "--language", "en", "--games")
        rows = listed.stdout.decode().splitlines()
        check(listed.returncode == 0 and len(rows) == 4 and
              re.fullmatch(rf"  {first.name}  \d{{4}}-\d\d-\d\d \d\d:\d\d  甲屋 month 1", rows[1]) and
              re.fullmatch(rf"  {second.name}  .*  乙屋 month 1", rows[2]) and
              rows[3] == f"to continue one: marutebo --resume {first.name}",
              f"--games lists both, the one played last first {rows}")
        plain = play(front_end, state, folder, b"x\n0\n", "--resume")
        check(plain.returncode == 0 and "甲屋".encode() in plain.stdout and "乙屋".encode() not in plain.stdout,
              "plain --resume goes on with the one played last")
        named = play(front_end, state, folder, b"0\n", "--resume", str(second))
        check(named.returncode == 0 and "乙屋".encode() in named.stdout, "--resume PATH goes on with that game")
        for name in (first.name, "nonesuch.journal", "/etc/passwd"):
            refused = play(front_end, state, folder, b"0\n", "--language", "en", "--resume", name)
            check(refused.returncode == 1 and refused.stdout == b"" and
                  refused.stderr == f"marutebo: {name}: not an unfinished game to continue; "
                                    f"marutebo --games lists them\n".encode(),
                  f"--resume {name}: refused in one line {refused.stderr!r}")
        none = play(front_end, state, folder, b"", "--language", "en", "--games")
        check(none.stdout == b"marutebo: there is no unfinished game to continue\n", f"none left {none.stdout!r}")


def journals_past_the_bound_say_so(front_end):
    """A game whose journal passes 16 MiB (80,000 months, a load in each) says so once, on
    standard error, and plays to its end; its journal is then refused in one line."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        pathlib.Path(folder, "loaded.sav").write_bytes(LOADED_SAVE)
        played = play(front_end, state, folder, b"1\nA\n" + b"9 loaded.sav\n10\nx\n" * 80000 + b"0\n")
        watched = play(front_end, state, folder, b"", "--replay")
        check(played.returncode == 0 and played.stdout.count("何をしますか？".encode()) > 80000 and
              played.stderr == b"marutebo: this game's journal has passed 16 MiB, beyond which no journal "
                               b"is read back: if the game is cut off from now on, it cannot be continued\n" and
              watched.returncode == 2 and b"larger than 16777216 bytes" in watched.stderr,
              f"past 16 MiB the game says so once and goes on; its journal is refused "
              f"{played.stderr[-300:]!r} {watched.stderr!r}")


def bad_journals_are_refused(front_end):
    """Each bad journal: status 2 within a second, one line naming it, nothing on standard
    output, and the state folder as it was."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        play(front_end, state, folder, "1\n丸亀屋\n10\nx\n10\nx\n0\n".encode())
        good = journals(state)[0].read_bytes()
        edited = good.replace(b"\ni 10%0A\n", b"\ni 2%0A\ni 10%0A\n", 1)
        check(edited != good, "the fixture's journal has the line to edit")
        bad = {
            "empty": b"",
            "damaged": b"marutebo-journal 1 1.0\nz what\n",
            "truncated": good[:-1],
            "newer": b"marutebo-journal 9 9.0\n",
            "not a journal": b"\x89PNG\r\n",
            "too large": good + b"i x\n" * (1 << 22),
            "edited by hand": edited,
            "a month record edited": good.replace(b"\nm 1 1000 ", b"\nm 1 9999 ", 1),
            "a month record left out": b"\n".join(line for line in good.split(b"\n")
                                                   if not line.startswith(b"m 2 ")),
        }
        for name, contents in bad.items():
            pathlib.Path(folder, name).write_bytes(contents)
        os.mkdir(os.path.join(folder, "a folder"))
        os.mkfifo(os.path.join(folder, "a fifo"))
        before = [(p.name, p.stat().st_mtime_ns, p.stat().st_size) for p in journals(state)]
        for name in [*bad, "a folder", "a fifo"]:
            started = time.monotonic()
            refused = play(front_end, state, folder, b"", "--replay", os.path.join(folder, name))
            took = time.monotonic() - started
            line = refused.stderr.decode(errors="replace")
            check(refused.returncode == 2 and refused.stdout == b"" and line.count("\n") == 1 and
                  name in line and took < 1,
                  f"{name}: refused in {took:.2f} s: {line.strip()}")
        after = [(p.name, p.stat().st_mtime_ns, p.stat().st_size) for p in journals(state)]
        check(before == after, "no journal of the state folder changed")


def edited_records_are_refused_everywhere(front_end):
    """A status record edited (a month's funds, a load's report): --replay, --history and
    --resume each refuse it, naming the record, and the hall of fame does not take it."""
    for record in (b"m 2 ", b"n 1 "):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state")
            pathlib.Path(folder, "loaded.sav").write_bytes(LOADED_SAVE)
            cut_off_game(front_end, state, folder, "1\n丸亀屋\n10\nx\n9 loaded.sav\n".encode(), "(ロード→9")
            journal = journals(state)[0]
            good = journal.read_bytes()
            line = [x for x in good.split(b"\n") if x.startswith(record)][0]
            fields = line.split(b" ")
            fields[2] = b"2000000000"
            journal.write_bytes(good.replace(line, b" ".join(fields)))
            refusals = [play(front_end, state, folder, b"", "--replay"),
                        play(front_end, state, folder, b"", "--history"),
                        play(front_end, state, folder, b"0\n", "--resume")]
            check(all(r.returncode != 0 and b"status record" in r.stderr and
                      "丸亀屋".encode() not in r.stdout for r in refusals),
                  f"a {record[:1].decode()} record edited: refused by --replay, --history and --resume "
                  f"{[r.stderr for r in refusals]!r}")
            scores = play(front_end, state, folder, b"", "--scores")
            check(b"2000000000" not in scores.stdout, f"the hall does not rank the edited figure {scores.stdout!r}")
            # Refused once, it is set aside and kept: the next start is a new game.
            again = play(front_end, state, folder, b"0\n", "--resume")
            check(b"is set aside): " + str(journal).encode() in refusals[2].stderr and again.returncode == 1 and
                  journal.read_bytes().endswith(b"\ne set-aside\n"),
                  f"the refused game is set aside, kept, and not offered again {refusals[2].stderr!r} {again.stderr!r}")


def terminal_asks_about_unfinished_games(front_end):
    """On a terminal an unfinished game is said in one line and offered; 1 continues it at
    its question, 2 sets it aside as finished and starts anew."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        for answer in ("1", "2"):
            game = terminal(front_end, folder, TERMINAL, state=state)
            ok = game.wait_for("ゲームを始めますか".encode())
            game.type(b"1\r")
            ok = ok and game.wait_for("店の名前".encode())
            game.type(b"Maru\r")
            ok = ok and game.wait_for("(ロード→9".encode())
            os.killpg(game.process.pid, signal.SIGTERM)
            game.end()
            check(ok, f"a game is cut off at its first menu ({answer})")
            asked = terminal(front_end, folder, TERMINAL, state=state)
            said = asked.wait_for(b"Continue it?")
            check(said and b"there is an unfinished game: Maru, month 1" in asked.seen,
                  f"the unfinished game is said with its store and month {asked.seen[:120]!r}")
            asked.type(answer.encode() + b"\r")
            if answer == "1":
                shown = asked.wait_for("(ロード→9".encode()) and asked.seen.count("ゲームを始めますか".encode()) == 1
                asked.type(b"0\r")
                check(shown and asked.end() == 0, "1 continues it at the menu where it was")
            else:
                shown = asked.wait_for("ゲームを始めますか".encode())
                asked.type(b"2\r")
                check(shown and asked.end() == 0, "2 starts a new game")
        kept = journals(state)
        endings = [path.read_bytes().rsplit(b"\n", 2)[-2].split(b" ")[:2] for path in kept]
        check([b"e", b"set-aside"] in endings and all(e[0] == b"e" for e in endings),
              f"every game is now finished, the one set aside so marked: {endings}")


def planted_links_are_not_followed(front_end):
    """The state folder's path is walked as a save's is: run as root, a link on its way that
    another user made is not followed (the game is played and said to be unrecorded), and the
    folder it points to is left as it was."""
    if os.geteuid() != 0:
        skipped("a link planted by another user for root needs root")
        return
    with tempfile.TemporaryDirectory() as folder:
        target = pathlib.Path(folder, "roots")
        target.mkdir(mode=0o700)
        planted = pathlib.Path(folder, "state")
        planted.symlink_to(target)
        os.lchown(planted, 65534, 65534)
        played = play(front_end, str(planted), folder, b"1\nABC\n0\n")
        check(played.returncode == 0 and "店舗この名前ではじめます".encode() in played.stdout and
              list(target.iterdir()) == [],
              f"a link another user planted on the state folder's way is not followed {played.stderr!r}")


def finished_journals_are_bounded(front_end):
    """The newest hundred finished games are kept; unfinished ones are never removed."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        kept = pathlib.Path(state, "marutebo")
        kept.mkdir(parents=True, mode=0o700)
        for i in range(105):
            kept.joinpath(f"2000{i:04}-1.journal").write_bytes(
                b"marutebo-journal 1 1.0\ni 2%0A\ne quit 00000000\n")
        kept.joinpath("19990101-1.journal").write_bytes(b"marutebo-journal 1 1.0\ni 1%0A\n")
        play(front_end, state, folder, b"2\n")
        names = sorted(path.name for path in journals(state))
        check(len(names) == 101 and names[0] == "19990101-1.journal" and
              "20000005-1.journal" not in names and "20000004-1.journal" not in names,
              f"100 finished and the unfinished one are kept ({len(names)})")


def descendant(pid, program):
    """The process running program: pid, or one below it (script and su stand between)."""
    if pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[0] == program.encode():
        return pid
    children = subprocess.run(["ps", "-o", "pid=,args=", "--ppid", str(pid)], capture_output=True,
                              text=True).stdout.splitlines()
    for line in children:
        child, args = line.split(None, 1)
        found = descendant(int(child), program)
        if found:
            return found
    return None


def running(pid):
    """Whether the process is there and not a zombie its parent has yet to reap."""
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


# Where a game is cut: what the player typed until then (the end of a line is Enter) and what
# the prompt shows, then what the player types on resuming it. Cut mid-answer, the line being
# typed is the terminal's, never sent: the player types it again.
CUT_POINTS = {
    "at the month's end": ("1\n丸亀屋\n2\n30\n", "何か1文字", "", "x\n8 month2.sav\n0\n"),
    "mid-answer": ("1\n丸亀屋\n2\n", "何個購入しますか", "3", "30\nx\n8 month2.sav\n0\n"),
}


def cut_on_a_terminal(front_end, folder, state, wrapper, how, point):
    """The game on a pseudo-terminal (behind wrapper), typed up to point, then cut by how."""
    typed, asked, half, _ = CUT_POINTS[point]
    clock = frozen_at(CLOCK)
    if wrapper == "su -":
        inner = " ".join(shlex.quote(word) for word in [
            "env", f"XDG_STATE_HOME={state}", "LC_ALL=C.UTF-8", "TERM=xterm",
            *(f"{name}={value}" for name, value in clock.items()), front_end])
        game = terminal(inner, folder, TERMINAL, held=("su", "-", "root", "-c"), state=state)
    elif wrapper == "script":
        game = terminal(front_end, folder, dict(TERMINAL, **clock), state=state,
                        arguments=("/dev/null",), held=("script", "-qfc"))
    else:
        game = terminal(front_end, folder, dict(TERMINAL, **clock), state=state)
    shown = game.wait_for("ゲームを始めますか".encode())
    for line in typed.splitlines():
        game.type(line.encode() + b"\r")
    shown = shown and game.wait_for(asked.encode())
    game.type(half.encode())
    player = descendant(game.process.pid, front_end)
    if how == "SIGTERM":
        os.kill(player, signal.SIGTERM)
    elif how == "SIGHUP with the end of its input":
        os.kill(player, signal.SIGHUP)
    os.close(game.master)  # the window closes

    def wrapper_goes():
        # script outlives its hung-up window, waiting on signals it never takes: it goes here.
        try:
            os.killpg(game.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    # script turns the hangup into a Ctrl-D, which ends the front end at an empty line; on a
    # half-typed line it does not, and only the end of script hangs the front end up.
    if half:
        wrapper_goes()
    deadline = time.monotonic() + 30
    while player is not None and running(player) and time.monotonic() < deadline:
        select.select([], [], [], 0.05)  # until the front end has ended
    wrapper_goes()
    game.process.wait(timeout=30)
    return shown and player is not None


def no_interruption_finishes_a_game(front_end):
    """Each way a game is cut (a window closed behind script or su -, SIGHUP with the end of
    the input at once, SIGTERM), at the month's end and mid-answer: the game stays unfinished,
    and resumed, its next save is byte for byte the save of the game never cut off."""
    ways = [("script", "the window closed"), ("su -", "the window closed"),
            ("", "SIGHUP with the end of its input"), ("", "SIGTERM"),
            ("pipes", "SIGHUP with the end of its input"), ("pipes", "SIGTERM")]
    if missing("script", "su", "ps"):
        return
    for wrapper, how in ways:
        if wrapper == "su -" and os.geteuid() != 0:
            skipped("behind su -: needs root, to become root without a password")
            continue
        for point, (typed, _, half, rest) in CUT_POINTS.items():
            if wrapper == "pipes" and half:
                continue  # through pipes no line is half typed: each byte goes to the game
            name = f"{wrapper or 'on a terminal'}, {how}, {point}"
            with tempfile.TemporaryDirectory() as whole, tempfile.TemporaryDirectory() as cut:
                play(front_end, os.path.join(whole, "state"), whole, (typed + rest).encode())
                state = os.path.join(cut, "state")
                if wrapper == "pipes":
                    # The signal before the end of the input: both have come when it is read.
                    game = cut_off_game(front_end, state, cut, typed.encode(), CUT_POINTS[point][1],
                                        signal.SIGTERM if how == "SIGTERM" else signal.SIGHUP,
                                        then_end_input=True)
                    reached = CUT_POINTS[point][1].encode() in game.seen
                else:
                    reached = cut_on_a_terminal(front_end, cut, state, wrapper, how, point)
                kept = journals(state)
                last = kept[0].read_bytes().rsplit(b"\n", 2)[-2] if len(kept) == 1 else b""
                check(reached and last != b"" and not last.startswith(b"e "),
                      f"{name}: the game is kept unfinished ({last[:20]!r})")
                resumed = play(front_end, state, cut, rest.encode(), "--resume")
                saved = pathlib.Path(cut, "month2.sav")
                check(resumed.returncode == 0 and saved.exists() and
                      saved.read_bytes() == pathlib.Path(whole, "month2.sav").read_bytes(),
                      f"{name}: resumed, its next save is the uncut game's {resumed.stderr[-200:]!r}")


def main():
    front_end, cases = os.path.abspath(sys.argv[1]), sys.argv[2]
    if libfaketime() is None:
        skipped(MISSING)
        return
    replays_equal_the_games(front_end, cases)
    odd_names_replay(front_end)
    resumed_games_go_on_as_never_cut(front_end)
    long_games_resume(front_end)
    long_replays_stream(front_end)
    unfinished_games_are_listed_and_chosen(front_end)
    journals_past_the_bound_say_so(front_end)
    bad_journals_are_refused(front_end)
    edited_records_are_refused_everywhere(front_end)
    terminal_asks_about_unfinished_games(front_end)
    finished_journals_are_bounded(front_end)
    planted_links_are_not_followed(front_end)
    no_interruption_finishes_a_game(front_end)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
