#!/usr/bin/env python3
"""What the front end keeps of games beyond them: --history gives each month's numbers as the
game's status reports showed them, --scores lists the finished games once each, a damaged hall
of fame is set aside with one line, the report and the chart reach a terminal (tmux) and never
a pipe, and the chart fits the window at 40, 80 and 200 columns, in block elements where the
terminal's set has them and in ASCII where it has not.

Usage: history_test.py FRONT_END CASES_FOLDER
"""
import fcntl
import os
import pathlib
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402
from locales import make_locale, in_locale  # noqa: E402

CLOCK = "2026-01-01 00:00:00"
REPORT = re.compile(r"^(\d+)月\n-+\n残り資金 (-?\d+) 万円\n社員 (\d+)/(\d+) 人\n商品 (-?\d+) / (\d+) 個\n"
                    r"店の数 (\d+) 店\n借金 (-?\d+) 万円\n株所有数 (\d+) 株\n株価格 (\d+) 万円/１株$", re.M)
BLOCKS = set("▁▂▃▄▅▆▇█")


def environment(state, **more):
    return dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TZ="UTC", XDG_STATE_HOME=state,
                ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                    "allocator_release_to_os_interval_ms=-1"])),
                **more)


def play(front_end, state, folder, typed, *arguments, clock=CLOCK):
    return subprocess.run([front_end, *arguments], input=typed, capture_output=True, cwd=folder,
                          env=dict(environment(state), **frozen_at(clock)), timeout=60)


def reported_months(transcript):
    """Each status report of a transcript as the table's line would split: month, funds,
    usable/total, goods, "/", room, shops, debt, shares, price."""
    return [[m[0], m[1], f"{m[2]}/{m[3]}", m[4], "/", m[5], m[6], m[7], m[8], m[9]]
            for m in REPORT.findall(transcript)]


def tables_are_the_reports(front_end, cases):
    """Each black-box case played through a pipe: the dialogue alone, its --history the
    numbers of its status reports, and --scores its net worth at the last of them."""
    for case in sorted(pathlib.Path(cases).iterdir()):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state")
            expected = (case / "expected.txt").read_text(encoding="utf-8")
            played = play(front_end, state, folder, (case / "input.txt").read_bytes())
            check(played.stdout.decode() == expected,
                  f"{case.name}: through a pipe, the game's dialogue alone (no report)")
            history = play(front_end, state, folder, b"", "--history", "--language", "en")
            table = [line.split() for line in history.stdout.decode().splitlines()[1:]]
            reports = reported_months(expected)
            check(history.returncode == 0 and table == reports and len(reports) > 0,
                  f"{case.name}: --history is the {len(reports)} status reports' numbers, "
                  f"and no chart into a pipe")
            # A link's journal holds no status records: the game played again gives them.
            (journal,) = pathlib.Path(state, "marutebo").glob("*.journal")
            link = pathlib.Path(folder, "link.journal")
            link.write_bytes(b"".join(line for line in journal.read_bytes().splitlines(keepends=True)
                                      if not line.startswith((b"m ", b"n "))))
            from_link = play(front_end, state, folder, b"", "--history", str(link), "--language", "en")
            check(from_link.returncode == 0 and from_link.stdout == history.stdout,
                  f"{case.name}: a link's journal, without its months, gives the same table {from_link.stderr!r}")
            funds, debt, shares, price = (int(reports[-1][i]) for i in (1, 7, 8, 9))
            name = re.search(r"^(.*)店舗この名前ではじめます。$", expected, re.M)[1]
            scores = play(front_end, state, folder, b"", "--scores", "--language", "en").stdout.decode().splitlines()
            # Months played are the settlements: one between each two reports, and one more
            # that a game over follows.
            over = "ゲームオーバー" in expected
            typed_last = (case / "input.txt").read_bytes().rstrip(b"\n").rsplit(b"\n", 1)[-1]
            how = ("game over" if over else "quit" if typed_last == b"0" else "input ended") + \
                f" in month {reports[-1][0]}" + (" (out of funds)" if over else "")
            listed = [line.split(None, 5) for line in scores[1:]]
            months = len(reports) - 1 + over
            check(listed == [["1.", str(funds - debt + shares * price), str(months),
                              "month" if months == 1 else "months", "2026-01-01", f"{how}  {name}"]],
                  f"{case.name}: --scores lists it once, at its net worth and how it ended: {scores}")


def damaged_hall_is_set_aside(front_end, cases):
    typed = (pathlib.Path(cases) / "first_months" / "input.txt").read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        kept = pathlib.Path(state, "marutebo")
        kept.mkdir(parents=True, mode=0o700)
        (kept / "scores").write_bytes(b"high scores\n")
        played = play(front_end, state, folder, typed)
        check(played.returncode == 0 and played.stderr.decode() ==
              f"marutebo: {kept}/scores: not a marutebo hall of fame; set aside as scores.damaged, "
              "and a new hall of fame begins\n",
              f"a damaged hall of fame is said in one line: {played.stderr!r}")
        check((kept / "scores.damaged").read_bytes() == b"high scores\n" and
              (kept / "scores").read_bytes().count(b"\ng ") == 1 and
              (kept / "scores").stat().st_mode & 0o777 == 0o600,
              "it is set aside as it was, and a new one holds the game")

        # A damaged line costs that line alone; the file as it was is kept beside the first copy.
        good = (kept / "scores").read_bytes()
        (kept / "scores").write_bytes(good + b"g damaged\n")
        played = play(front_end, state, folder, typed)
        check(played.stderr.decode() ==
              f"marutebo: {kept}/scores: 1 damaged line(s) passed over, the first at line 3; "
              "the file as it was is kept as scores.damaged.2\n" and
              (kept / "scores.damaged.2").read_bytes() == good + b"g damaged\n" and
              (kept / "scores.damaged").read_bytes() == b"high scores\n" and
              (kept / "scores").read_bytes().count(b"\ng ") == 2,
              f"a damaged line is passed over, the other games kept: {played.stderr!r}")


def games_finishing_at_once_are_all_kept(front_end):
    """Forty games finish while the test holds the hall's lock (the state folder, flock); let
    go, they all take the hall at once: each of the forty is in it."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        kept = pathlib.Path(state, "marutebo")
        kept.mkdir(parents=True, mode=0o700)
        names = [f"G{number}" for number in range(40)]
        lock = os.open(kept, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(lock, fcntl.LOCK_EX)
        games = [subprocess.Popen([front_end], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, cwd=folder, env=environment(state))
                 for name in names]
        for game, name in zip(games, names):
            game.stdin.write(f"1\n{name}\n0\n".encode())
            game.stdin.close()
        # Each game has ended once its journal says so: its front end then waits for the lock.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and sum(
                b"\ne quit " in path.read_bytes() for path in kept.glob("*.journal")) < len(names):
            select.select([], [], [], 0.05)
        fcntl.flock(lock, fcntl.LOCK_UN)
        os.close(lock)
        for game in games:
            game.wait(timeout=60)
        hall = (kept / "scores").read_bytes().decode().splitlines()[1:]
        listed = sorted(line.split(" ")[5] for line in hall)
        check(listed == sorted(names), f"every one of the 40 games is in the hall ({len(listed)})")


def games_count_once(front_end, cases):
    """A game watched again, or cut off and continued, is still one game of the hall."""
    typed = (pathlib.Path(cases) / "first_months" / "input.txt").read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        play(front_end, state, folder, typed)
        scores = pathlib.Path(state, "marutebo", "scores")
        hall = scores.read_bytes()
        play(front_end, state, folder, b"", "--replay")
        (journal,) = pathlib.Path(state, "marutebo").glob("*.journal")
        record = journal.read_bytes()
        journal.write_bytes(re.sub(rb"i 0%0A\ne quit \w+\n$", b"", record))
        resumed = play(front_end, state, folder, b"0\n", "--resume")
        check(resumed.returncode == 0 and journal.read_bytes() == record and scores.read_bytes() == hall,
              "watched again and cut off and continued, the game is in the hall once, as it was")


def hall_is_made_again_from_the_journals(front_end, cases):
    """--scores --rebuild: a hall lost, or with a figure edited, is made again from the games'
    journals, played again, as it was."""
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        for case in sorted(pathlib.Path(cases).iterdir()):
            play(front_end, state, folder, (case / "input.txt").read_bytes())
        listed = lambda *more: play(front_end, state, folder, b"", "--scores", *more, "--language", "en")  # noqa: E731
        kept = listed().stdout
        hall = pathlib.Path(state, "marutebo", "scores")
        first = hall.read_text().splitlines()[1].split(" ")
        edited = hall.read_text().replace(" ".join(first), " ".join([first[0], "2000000000", *first[2:]]))
        for what, text in (("lost", "not a hall\n"), ("a score edited", edited)):
            hall.write_text(text)
            made = listed("--rebuild")
            check(made.returncode == 0 and made.stdout == kept and
                  b"made again from 4 games' journals" in made.stderr and listed().stdout == kept,
                  f"a hall {what} is made again from the journals as it was {made.stdout!r} {made.stderr!r}")


def own_lines_follow_the_language(front_end, cases):
    """The front end's own lines (here the hall) in the language chosen: --language, then
    MARUTEBO_LANGUAGE, then LANGUAGE outside the C locale; both, Japanese first, while none is."""
    japanese, english = "殿堂 (点数", "Hall of fame (score"
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        play(front_end, state, folder, (pathlib.Path(cases) / "first_months" / "input.txt").read_bytes())
        for arguments, more, shown in (
                (["--language", "ja"], {}, [japanese]),
                (["--language", "en"], {"MARUTEBO_LANGUAGE": "ja"}, [english]),
                (["--language", "both"], {}, [japanese, english]),
                ([], {"MARUTEBO_LANGUAGE": "en"}, [english]),
                ([], {"LC_ALL": "", "LANG": "en_GB.UTF-8", "LANGUAGE": "en_GB:en"}, [english]),
                ([], {"LC_ALL": "", "LANG": "en_GB.UTF-8", "LANGUAGE": "ja"}, [japanese]),
                ([], {"LANGUAGE": "en"}, [japanese, english]),  # under LC_ALL=C.UTF-8: not read
                ([], {}, [japanese, english])):
            listed = subprocess.run([front_end, "--scores", *arguments], capture_output=True, timeout=60,
                                    env=dict(environment(state), **more)).stdout.decode()
            headings = [japanese if line.startswith(japanese) else english for line in listed.splitlines()
                        if line.startswith((japanese, english))]
            check(headings == shown, f"--scores {' '.join(arguments)} {more}: {headings}")


def daily_games_are_the_days(front_end):
    """Today's game takes its clock from the date: the same answers at any hour of one day give
    the same game (and another day another), and each clock reading, a load's too, is the
    day's next second, so that a load never draws a month's numbers again."""
    typed = "1\n丸亀屋\n8 day.sav\n9 day.sav\n9 day.sav\n10\nx\n1\n1\nx\n0\n".encode()
    games = []
    for clock in ("2026-03-05 00:00:01", "2026-03-05 23:59:59", "2026-03-06 12:00:00"):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state")
            played = play(front_end, state, folder, typed, "--daily", clock=clock)
            (journal,) = pathlib.Path(state, "marutebo").glob("*.journal")
            seconds = [int(line.split()[1]) for line in journal.read_text().splitlines() if line.startswith("c ")]
            day = int(journal.read_text().splitlines()[1].split()[1])
            check(played.returncode == 0 and day % 86400 == 0 and len(seconds) == 5 and
                  seconds == list(range(day, day + 5)),
                  f"the game of {clock[:10]}: its clock readings, the loads' too, are the day's seconds in turn")
            scores = play(front_end, state, folder, b"", "--scores", "--language", "en").stdout.decode()
            check(f"2026-03-0{clock[9]}" in scores.splitlines()[-1] and "Games of the day" in scores,
                  "it is listed among the games of the day, by its date")
            games.append(played.stdout)
    check(games[0] == games[1], "two games of one day with the same answers are the same game")
    check(games[0] != games[2], "the next day's game is another")


class tmux:
    """A terminal of its own size: tmux on a server of its own."""

    def __init__(self, columns, command, env, folder):
        self.server = ["tmux", "-L", f"marutebo-history-{os.getpid()}-{columns}"]
        exports = " ".join(f"{name}='{value}'" for name, value in env.items())
        subprocess.run(self.server + ["new-session", "-d", "-x", str(columns), "-y", "50", "-c", folder,
                                      f"env {exports} {command}; echo ENDED; sleep 60"], check=True)

    def keys(self, *lines):
        for line in lines:
            subprocess.run(self.server + ["send-keys", "-l", line], check=True)
            subprocess.run(self.server + ["send-keys", "Enter"], check=True)

    def screen_when(self, text, seconds=10):
        deadline = time.monotonic() + seconds
        while True:
            shown = subprocess.run(self.server + ["capture-pane", "-p", "-S", "-200"], capture_output=True,
                                   text=True, errors="replace").stdout
            if text in shown or time.monotonic() > deadline:
                return shown
            time.sleep(0.05)

    def close(self):
        subprocess.run(self.server + ["kill-server"], capture_output=True)


def chart_rows(shown, drawn):
    """The rows of the chart's bars: those drawn only in the characters given and spaces."""
    return [row.rstrip() for row in shown.splitlines()
            if row.strip() and set(row.rstrip()) <= drawn | {" "}]


def charts_fit_the_terminal(front_end, cases):
    if shutil.which("tmux") is None:
        skipped("tmux is not installed (make test installs it)")
        return
    typed = (pathlib.Path(cases) / "every_action" / "input.txt").read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        state = os.path.join(folder, "state")
        play(front_end, state, folder, typed)
        sets = [("UTF-8", {"LC_ALL": "C.UTF-8"}, BLOCKS)]
        euc = make_locale(folder, "ja_JP", "EUC-JP")
        if euc is None:
            skipped("no ja_JP.EUC-JP locale can be made here (make test installs locales)")
        else:
            sets.append(("EUC-JP", in_locale(folder, euc), {"#"}))
        for name, locale, drawn in sets:
            for columns in (40, 80, 200):
                terminal = tmux(columns, f"{front_end} --history --language en", dict(locale, XDG_STATE_HOME=state, TZ="UTC"),
                                folder)
                rows = chart_rows(terminal.screen_when("ENDED"), drawn)
                terminal.close()
                widths = sorted({len(row) for row in rows})
                # Eight months: each as many columns as fit in the width less its last column.
                check(len(rows) == 8 and widths and widths[-1] == 8 * ((columns - 1) // 8),
                      f"{name}, {columns} columns: the chart's bars fit the window ({widths})")


def report_reaches_the_terminal(front_end):
    if shutil.which("tmux") is None:
        skipped("tmux is not installed (make test installs it)")
        return
    with tempfile.TemporaryDirectory() as folder:
        # A Japanese game on a terminal whose locale is not Japanese: the report is Japanese.
        terminal = tmux(80, f"{front_end} --language ja", {"LC_ALL": "C.UTF-8", "XDG_STATE_HOME": folder}, folder)
        terminal.screen_when("ゲームを始めますか")
        terminal.keys("1", "丸亀屋", "4", "500", "x", "0")
        shown = terminal.screen_when("ENDED")
        terminal.close()
        check("== 丸亀屋店舗の成績 ==" in shown and "遊んだ月 1 か月  最後の月 2月" in shown and
              "終わり方 2月に終了" in shown and "殿堂入り: 1 位" in shown and "months played" not in shown and
              len(chart_rows(shown, BLOCKS)) == 8,
              f"at the game's end the terminal shows its report and chart, in the game's language {shown!r}")


def main():
    front_end, cases = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if libfaketime() is None:
        skipped(MISSING)
        return
    tables_are_the_reports(front_end, cases)
    damaged_hall_is_set_aside(front_end, cases)
    games_count_once(front_end, cases)
    games_finishing_at_once_are_all_kept(front_end)
    daily_games_are_the_days(front_end)
    own_lines_follow_the_language(front_end, cases)
    hall_is_made_again_from_the_journals(front_end, cases)
    charts_fit_the_terminal(front_end, cases)
    report_reaches_the_terminal(front_end)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
