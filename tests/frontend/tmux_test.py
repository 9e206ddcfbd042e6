#!/usr/bin/env python3
"""The front end on a real terminal: tmux runs a shell, keys are typed, the screen is read.

Usage: tmux_test.py FRONT_END

Each story types into marutebo-play as a player would, on a C.UTF-8 terminal unless it says
otherwise, and checks the screen, the save file's exact bytes, the exit status and that the
terminal's settings (stty -a) are the same after the game as before it.
"""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, finish  # noqa: E402

SESSION = f"marutebo-test-{os.getpid()}"


def tmux(*words):
    return subprocess.run(["tmux", *words], capture_output=True, text=True)


def screen():
    return tmux("capture-pane", "-p", "-t", SESSION).stdout


def wait_for(text, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if text in screen():
            return True
        time.sleep(0.05)
    print(f"never saw {text!r} on the screen:\n{screen()}")
    return False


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
        type_line(f"trap : INT; stty -a > before; env {environment} {shlex.quote(play)}; "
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
    with tempfile.TemporaryDirectory() as folder:
        started = tmux("new-session", "-d", "-s", SESSION, "-x", "120", "-y", "50", "-c", folder,
                       "env LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile")
        if started.returncode != 0:
            print("tmux would not start:", started.stderr)
            return 1
        try:
            stories(folder, play)
        finally:
            tmux("kill-session", "-t", SESSION)
    return finish()


def stories(folder, play):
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
    run, ok = start_to_name(folder, play)
    type_line("ABC")
    ok = ok and wait_for("何もしない→10")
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
    sys.exit(main())
