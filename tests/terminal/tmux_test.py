#!/usr/bin/env python3
"""The launcher on a real UTF-8 terminal: tmux runs it, keys are typed, the screen is read.

Usage: tmux_test.py MARUTEBO LAUNCHER

A Japanese store name typed in UTF-8 must reach the game as CP932 (the save file's first
line), and the status report must read in Japanese on the screen, store name included.
"""
import os
import subprocess
import sys
import tempfile
import time

SESSION = f"marutebo-test-{os.getpid()}"
NAME = "丸亀屋"


def tmux(*words):
    return subprocess.run(["tmux", *words], capture_output=True, text=True)


def screen():
    return tmux("capture-pane", "-p", "-t", SESSION).stdout


def wait_for(text, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if text in screen():
            return True
        time.sleep(0.1)
    print(f"never saw {text!r} on the screen:\n{screen()}")
    return False


def type_line(text):
    tmux("send-keys", "-t", SESSION, "-l", text)
    tmux("send-keys", "-t", SESSION, "Enter")


def main():
    game, launcher = (os.path.abspath(path) for path in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as folder:
        command = f"cd {folder} && LANG=C.UTF-8 LC_ALL=C.UTF-8 MARUTEBO={game} {launcher}"
        started = tmux("new-session", "-d", "-s", SESSION, "-x", "100", "-y", "50", command)
        if started.returncode != 0:
            print("tmux would not start:", started.stderr)
            return 1
        try:
            ok = wait_for("ゲームを始めますか?(y→1/n→2)")
            type_line("1")
            ok = ok and wait_for("はじめる店の名前を入力してください")
            type_line(NAME)
            ok = ok and wait_for(f"{NAME}店舗のステータス") and wait_for("残り資金 1000 万円")
            ok = ok and wait_for("株価格 ") and wait_for(" 万円/１株")
            type_line("10")
            ok = ok and wait_for("何か1文字を入力し、エンターキーを押してください。")
            type_line("x")
            ok = ok and wait_for("2月")
            type_line("8")
            ok = ok and wait_for("保存するファイル名を入れてください。(例 save.sav)")
            type_line("save.sav")
            ok = ok and wait_for("セーブ完了")
            first_line = open(os.path.join(folder, "save.sav"), "rb").read().split(b"\r\n")[0]
            if first_line != NAME.encode("cp932"):
                print(f"the save file's first line is {first_line!r}")
                ok = False
            type_line("0")
        finally:
            tmux("kill-session", "-t", SESSION)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
