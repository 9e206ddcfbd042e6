#!/usr/bin/env python3
"""The front end on a real terminal: tmux runs a shell, keys are typed, the screen is read.

Usage: tmux_test.py FRONT_END

Each story types into the front end as a player would, on a C.UTF-8 terminal unless it says
otherwise, and checks the screen, the save file's exact bytes, the exit status and that the
terminal's settings (stty -a) are the same after the game as before it. The editing table
checks the line on the screen just before Enter against what the game got.
"""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, missing, run_as_test  # noqa: E402

SESSION = f"marutebo-test-{os.getpid()}"


def tmux(*words):
    return subprocess.run(["tmux", *words], capture_output=True, text=True)


def screen():
    return tmux("capture-pane", "-p", "-t", SESSION).stdout


def last_line():
    """The last line on the screen that holds anything, its wrapped rows joined."""
    rows = tmux("capture-pane", "-p", "-J", "-t", SESSION).stdout.rstrip("\n").split("\n")
    return next((row.rstrip() for row in reversed(rows) if row.strip()), "")


def settle(target=SESSION):
    """Waits until the screen stops changing: the front end has drawn what it was sent."""
    before, still = None, 0
    for _ in range(100):
        now = tmux("capture-pane", "-p", "-J", "-t", target).stdout
        still = still + 1 if now == before else 0
        if still == 3:
            return
        before = now
        time.sleep(0.03)


def wait_until(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    print(f"never saw {what} on the screen:\n{screen()}")
    return False


def wait_for(text, seconds=10):
    return wait_until(lambda: text in screen(), repr(text), seconds)


def keys(*names):
    tmux("send-keys", "-t", SESSION, *names)


def type_line(text):
    tmux("send-keys", "-t", SESSION, "-l", text)
    keys("Enter")


class story:
    """One run of the front end from the shell, with the terminal's settings and the exit
    status written to files beside it."""

    def __init__(self, folder, play, environment="LANG=C.UTF-8 LC_ALL=C.UTF-8"):
        self.folder = folder
        for name in ("status", "before", "after"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                os.unlink(path)
        tmux("send-keys", "-t", SESSION, "clear", "Enter")
        deadline = time.monotonic() + 5
        while "ゲーム" in screen() and time.monotonic() < deadline:  # the last story is gone
            time.sleep(0.05)
        # The trap keeps the shell going after a Ctrl-C, to write down how the game ended.
        type_line(f"trap : INT; stty -a > before; env {environment} XDG_STATE_HOME=$(mktemp -d -p \"$PWD\") {shlex.quote(play)}; "
                  f"echo $? > status; stty -a > after")

    def ending(self, seconds=10):
        """The exit status, and whether stty -a reads the same as before the game."""
        path = os.path.join(self.folder, "status")
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(os.path.join(self.folder, "after")):
                time.sleep(0.1)
                status = int(open(path).read())
                same = open(os.path.join(self.folder, "before")).read() == open(
                    os.path.join(self.folder, "after")).read()
                return status, same
            time.sleep(0.05)
        return None, False

    def save_file(self, name="save.sav"):
        return open(os.path.join(self.folder, name), "rb").read().split(b"\r\n")[0]


def start_to_name(folder, play, **kw):
    run = story(folder, play, **kw)
    ok = wait_for("ゲームを始めますか?(y→1/n→2)")
    type_line("1")
    return run, ok and wait_for("はじめる店の名前を入力してください")


def start_at_menu(folder, play):
    """A game of the store ABC, at its first menu."""
    run, ok = start_to_name(folder, play)
    type_line("ABC")
    return run, ok and wait_for("何もしない→10")


def save_and_quit(run):
    type_line("8")
    ok = wait_for("保存するファイル名を入れてください。(例 save.sav)")
    type_line("save.sav")
    ok = ok and wait_for("セーブ完了")
    type_line("0")
    status, same = run.ending()
    return ok and status == 0 and same


def main():
    play = os.path.abspath(sys.argv[1])
    if missing("tmux"):
        return
    with tempfile.TemporaryDirectory() as folder:
        started = tmux("new-session", "-d", "-s", SESSION, "-x", "120", "-y", "50", "-c", folder,
                       "env LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile")
        check(started.returncode == 0, f"tmux starts a session: {started.stderr}")
        if started.returncode != 0:
            return
        try:
            stories(folder, play)
        finally:
            tmux("kill-session", "-t", SESSION)
    return


# What only a real terminal shows, at the store name's prompt: keys as the terminal itself
# sends them (named as tmux names them; typed text goes in with -l), Ctrl-S with the
# terminal's flow control off, and a line drawn on two rows. Each row: the keys, the line the
# screen shows before Enter, the name the game got. What each key does to the line is the
# editor's own table (tests/text/editing_keys.txt), run against the editor and the page.
EDITING = [
    (["丸屋", "Left", "亀", "Home", "X", "End", "店", "Left", "Delete"], "X丸亀屋", "X丸亀屋"),
    (["AB", "Left", "F5", "PPage", "M-x", "C"], "ACB", "ACB"),  # keys that do nothing here
    (["ab", "C-s", "X"], "abX", "abX"),  # Ctrl-S stops nothing: the screen goes on
    (["店" * 70, "BSpace", "BSpace", "A"], "店" * 68 + "A", "店" * 68 + "A"),  # 2 rows
]


def press(key):
    plain = key in ("BSpace", "Left", "Right", "Home", "End", "Delete", "F5", "PPage", "Up",
                    "Down") or key.startswith("C-") or key.startswith("M-")
    if plain:
        keys(key)
    else:
        tmux("send-keys", "-t", SESSION, "-l", key)
    settle()


def editing_table(folder, play):
    for typed, on_screen, got in EDITING:
        run, ok = start_to_name(folder, play)
        for key in typed:
            press(key)
        seen = last_line()
        keys("Enter")
        ok = ok and wait_for("店舗この名前ではじめます。")
        ok = save_and_quit(run) and ok
        check(ok and seen == on_screen and run.save_file() == got.encode("cp932"),
              f"{' '.join(typed)[:40]}: the screen shows {seen[:40]!r} and the game got "
              f"{run.save_file().decode('cp932', 'replace')[:40]!r}")


def purchase_and_history(folder, play):
    # At the purchase: 1, Home, 2, End, Enter buys 21; Up then recalls the lines sent.
    run, ok = start_at_menu(folder, play)
    type_line("x")
    ok = ok and wait_for("正しい入力では、ありません!!")
    keys("Up")
    settle()
    recalled = last_line()
    keys("Enter")
    ok = ok and wait_for("(ロード→9 何もしない→10)")
    settle()
    twice = screen().count("正しい入力では、ありません!!") == 2
    type_line("2")
    ok = ok and wait_for("何個購入しますか")
    for key in ("1", "Home", "2", "End"):
        press(key)
    keys("Enter")
    ok = ok and wait_for("21 個購入しました。")
    keys("C-c")
    status, same = run.ending()
    check(ok and recalled == "x" and twice and same,
          f"Up recalls x ({recalled!r}); 1 Home 2 End buys 21; stty unchanged")


def month_end_recalls_and_hint(folder, play):
    # At the month's end Up recalls what was answered there before, never the menu's 10 (which
    # would answer the pause, then quit at the menu); Enter alone there is told, once, what
    # the question wants.
    pause = "何か1文字を入力し、エンターキーを押してください。"
    hint = "(type one character, x say, then Enter)"
    run, ok = start_at_menu(folder, play)
    type_line("10")
    ok = ok and wait_for(pause)
    keys("Up")
    settle()
    nothing_recalled = last_line() == pause
    keys("Enter")
    ok = ok and wait_for(hint)
    keys("Enter")
    settle()
    told_once = screen().count(hint) == 1
    type_line("x")
    ok = ok and wait_for("2月")
    type_line("10")
    ok = ok and wait_until(lambda: screen().count(pause) == 2, "the second month's end")
    keys("Up")
    settle()
    recalled = last_line()
    keys("Enter")
    ok = ok and wait_for("3月")
    keys("C-c")
    status, same = run.ending()
    check(ok and nothing_recalled and told_once and recalled == "x" and same,
          f"at the month's end Up recalls nothing, then x ({recalled!r}), never 10; "
          f"Enter alone is told once ({told_once})")


def english_hints(folder, play):
    # With English chosen, the front end's hints are in English alone: the name's blank, and
    # Enter alone at the month's end.
    run = story(folder, play, "LANG=C.UTF-8 LC_ALL=C.UTF-8 MARUTEBO_LANGUAGE=en")
    ok = wait_for("Start the game?")
    type_line("1")
    ok = ok and wait_for("Enter the name of your store (one word)")
    type_line("Bob's Shop")
    ok = ok and wait_for("marutebo: a blank ends the name: the store is named Bob's")
    ok = ok and wait_for("(load→9 let the month pass→10)")
    type_line("10")
    ok = ok and wait_for("Type any one character, then press Enter.")
    keys("Enter")
    ok = ok and wait_for("marutebo: type one character, x say, then Enter")
    japanese_hints = "空白" in screen() or "文字をひとつ" in screen()
    keys("C-c")
    status, same = run.ending()
    check(ok and not japanese_hints and same, "with English chosen the hints are in English alone")


def paste_and_resize(folder, play):
    # A pasted block is typed text, sent line by line.
    run, ok = start_to_name(folder, play)
    tmux("set-buffer", "丸亀\n8\nsave.sav\n")
    tmux("paste-buffer", "-p", "-t", SESSION)
    ok = ok and wait_for("セーブ完了")
    type_line("0")
    status, same = run.ending()
    check(ok and status == 0 and same and run.save_file() == "丸亀".encode("cp932"),
          f"a pasted block of three lines names the store, saves and is saved ({run.save_file()!r})")

    # A line wider than the window wraps and edits right when the window narrows meanwhile.
    run, ok = start_to_name(folder, play)
    press("あ" * 40)
    tmux("resize-window", "-t", SESSION, "-x", "50")
    settle()
    for key in ("BSpace", "Home", "い", "End", "う"):
        press(key)
    seen = last_line()
    keys("Enter")
    tmux("resize-window", "-t", SESSION, "-x", "120")  # wide again, so no text wraps
    ok = ok and wait_for("店舗この名前ではじめます。")
    ok = save_and_quit(run) and ok
    wanted = "い" + "あ" * 39 + "う"
    check(ok and seen == wanted and run.save_file() == wanted.encode("cp932"),
          f"a wrapped line edited after a resize shows and sends the same ({seen!r})")


def stop_and_go_on(folder, play):
    # Ctrl-Z puts the terminal back; after bg and fg (which sends no SIGCONT) editing still works.
    for name in ("status", "before", "stopped", "after"):
        if os.path.exists(os.path.join(folder, name)):
            os.unlink(os.path.join(folder, name))
    type_line("clear; stty -a > before")
    type_line(f"env XDG_STATE_HOME=$(mktemp -d -p \"$PWD\") LANG=C.UTF-8 LC_ALL=C.UTF-8 {shlex.quote(play)}")
    ok = wait_for("ゲームを始めますか?(y→1/n→2)")
    type_line("1")
    ok = ok and wait_for("はじめる店の名前を入力してください")
    press("丸亀")
    keys("C-z")
    ok = ok and wait_for("Stopped")
    # Each step waits for what shows it done: keys typed early would reach the shell, or the
    # terminal before the front end has its modes back.
    type_line("stty -a > stopped; bg")
    ok = ok and wait_for(f"{play} &")  # the shell's word that the job goes on in the background
    type_line("fg")
    ok = ok and wait_until(lambda: last_line() == "丸亀", "the line drawn again in the foreground")
    for key in ("BSpace", "X"):
        press(key)
    seen = last_line()
    keys("Enter")
    ok = ok and wait_for("丸X店舗この名前ではじめます。")
    type_line("0")
    ok = ok and wait_until(lambda: last_line() == "$", "the shell's prompt after the game")
    type_line("stty -a > after; echo written-$((1 + 1))")
    ok = ok and wait_for("written-2")
    before = open(os.path.join(folder, "before")).read()
    same = all(open(os.path.join(folder, n)).read() == before for n in ("stopped", "after"))
    check(ok and seen == "丸X" and same,
          f"Ctrl-Z, bg, fg: stty as before while stopped and after; editing goes on ({seen!r})")


def stop_without_job_control(play, folder):
    """Ctrl-Z where no shell can stop the game (the front end is the window's own program, as
    a desktop entry starts it): nothing happens, and the line stays drawn once."""
    window = f"{SESSION}-alone"
    subprocess.run(["tmux", "new-session", "-d", "-s", window, "-x", "120", "-y", "30", "-c",
                    folder, f"env XDG_STATE_HOME=$(mktemp -d -p \"$PWD\") LANG=C.UTF-8 "
                    f"LC_ALL=C.UTF-8 {shlex.quote(play)}"], check=True)
    shown = lambda: tmux("capture-pane", "-p", "-t", window).stdout
    send = lambda *words: tmux("send-keys", "-t", window, *words)
    try:
        ok = wait_until(lambda: "ゲームを始めますか" in shown(), "the first question")
        send("1", "Enter")
        ok = ok and wait_until(lambda: "はじめる店の名前" in shown(), "the name question")
        send("-l", "丸亀")
        ok = ok and wait_until(lambda: "丸亀" in shown(), "the typed name")
        send("C-z")
        settle(window)
        drawn = shown().count("丸亀")
        send("-l", "屋")
        send("Enter")
        ok = ok and wait_until(lambda: "丸亀屋店舗この名前ではじめます。" in shown(), "the name")
        check(ok and drawn == 1,
              f"Ctrl-Z with no shell to stop the game: the line drawn once ({drawn}), and "
              f"typing goes on")
    finally:
        tmux("kill-session", "-t", window)


def window_running(name, folder, command):
    """A window of its own that runs command and stays after it, so that its screen can be read;
    gives what reads it and what types into it."""
    subprocess.run(["tmux", "new-session", "-d", "-s", name, "-x", "100", "-y", "80", "-c", folder,
                    f"{command}; sleep 60"], check=True)
    return (lambda: tmux("capture-pane", "-p", "-J", "-t", name).stdout,
            lambda *words: tmux("send-keys", "-t", name, *words))


def rows_to(shown, last, count):
    """The screen's rows down to the count-th that holds last."""
    rows = shown.split("\n")
    ends = [at for at, row in enumerate(rows) if last in row]
    return rows[:ends[count - 1] + 1] if len(ends) >= count else rows


def screen_as_it_was(play, folder):
    """A game cut off by Ctrl-C, then continued with --resume, shows again what its player saw,
    answers and all; so does --replay of it once finished."""
    state = tempfile.mkdtemp(dir=folder)
    front_end = f"env XDG_STATE_HOME={state} LANG=C.UTF-8 LC_ALL=C.UTF-8 {shlex.quote(play)}"
    menu = "(ロード→9 何もしない→10)"
    shown, send = window_running(f"{SESSION}-live", folder, front_end)
    try:
        ok = wait_until(lambda: "ゲームを始めますか" in shown(), "the first question")
        for answer, next_question in (("1", "はじめる店の名前"), ("丸亀屋", menu), ("1", "よろしいですか"),
                                      ("1", "何か1文字を入力し"), ("x", "2月")):
            send("-l", answer)
            send("Enter")
            ok = ok and wait_until(lambda: next_question in shown(), next_question)
        ok = ok and wait_until(lambda: shown().count(menu) == 2, "the second month's menu")
        settle(f"{SESSION}-live")
        live = rows_to(shown(), menu, 2)
        send("C-c")
    finally:
        tmux("kill-session", "-t", f"{SESSION}-live")
    shown, send = window_running(f"{SESSION}-resumed", folder, f"{front_end} --resume")
    try:
        ok = ok and wait_until(lambda: shown().count(menu) == 2, "the resumed game's menu")
        settle(f"{SESSION}-resumed")
        resumed = rows_to(shown(), menu, 2)
        send("0", "Enter")
        ok = ok and wait_until(lambda: "score" in shown(), "the game's report")
    finally:
        tmux("kill-session", "-t", f"{SESSION}-resumed")
    check(ok and resumed == live and "丸亀屋" in live,
          "--resume shows the cut game as its player saw it, answers and all:\n" + "\n".join(resumed))
    shown, send = window_running(f"{SESSION}-replayed", folder, f"{front_end} --replay")
    try:
        ok = wait_until(lambda: "ゲームを始めますか" in shown(), "the replay's first lines")
        send("Enter")  # the rest at once
        ok = ok and wait_until(lambda: shown().count(menu) == 2, "the replay's second menu")
        settle(f"{SESSION}-replayed")
        replayed = rows_to(shown(), menu, 2)
        below = shown().split("\n")[len(replayed)]
    finally:
        tmux("kill-session", "-t", f"{SESSION}-replayed")
    check(ok and replayed == live and below == "0",
          f"--replay on a terminal shows the game with its answers, the quitting 0 too ({below!r}):\n" +
          "\n".join(replayed))


def stories(folder, play):
    screen_as_it_was(play, folder)
    stop_without_job_control(play, folder)
    editing_table(folder, play)
    purchase_and_history(folder, play)
    month_end_recalls_and_hint(folder, play)
    english_hints(folder, play)
    paste_and_resize(folder, play)
    stop_and_go_on(folder, play)

    # One Backspace removes one whole character, on the screen and for the game.
    run, ok = start_to_name(folder, play)
    tmux("send-keys", "-t", SESSION, "-l", "丸亀屋")
    keys("BSpace", "Enter")
    ok = ok and wait_for("丸亀店舗この名前ではじめます。")
    ok = save_and_quit(run) and ok
    check(ok and run.save_file() == b"\x8a\xdb\x8b\x54",
          f"Backspace over 屋 leaves 丸亀, on screen and in the save ({run.save_file()!r})")

    # The characters a lesser converter gets wrong, saved as CP932 and shown back the same.
    name = "～㈱①髙Ⅲ￥\\~"
    run, ok = start_to_name(folder, play)
    type_line(name)
    ok = ok and wait_for(name + "店舗のステータス")
    ok = save_and_quit(run) and ok
    check(ok and run.save_file() == bytes.fromhex("8160878a8740fbfc8756818f5c7e"),
          f"{name} is saved as its CP932 bytes and shown back ({run.save_file().hex()})")

    # Japanese reads right where the locale says only ASCII.
    for environment in ("LANG=C LC_ALL=C", "-u LANG -u LC_ALL -u LC_CTYPE"):
        run = story(folder, play, environment)
        ok = wait_for("ゲームを始めますか?(y→1/n→2)")
        type_line("2")
        ok = ok and wait_for("では終了します。")
        status, same = run.ending()
        check(ok and status == 0 and same, f"Japanese is readable with env {environment}")

    # A store name that holds a terminal command is shown, not obeyed.
    with open(os.path.join(folder, "escape.sav"), "wb") as save:
        save.write(b"\x1b[2J\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n")
    run, ok = start_at_menu(folder, play)
    type_line("9")
    ok = ok and wait_for("開くファイル名を入れてください。")
    type_line("escape.sav")
    ok = ok and wait_for("^[[2J店舗のステータス") and "ゲームを始めますか" in screen()
    type_line("0")
    status, same = run.ending()
    check(ok and status == 0 and same, "a loaded name with ESC [2J shows as ^[[2J")

    # Ctrl-C ends the game and the front end by SIGINT; the terminal is as it was.
    run, ok = start_to_name(folder, play)
    keys("C-c")
    status, same = run.ending()
    check(ok and status == 130 and same, f"Ctrl-C gives status 130, stty unchanged ({status})")

    # Ctrl-D at a prompt is the end of input.
    run, ok = start_to_name(folder, play)
    keys("C-d")
    status, same = run.ending()
    check(ok and status == 0 and same, f"Ctrl-D gives status 0, stty unchanged ({status})")


if __name__ == "__main__":
    sys.exit(run_as_test(main))
