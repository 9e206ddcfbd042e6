#!/usr/bin/env python3
"""Faults while saving must never cost the player the save they had.

Usage: save_faults.py MARUTEBO

1. A good save is made.
2. A file-size limit of 0 bytes, whether SIGXFSZ is at its default (which would end the
   game) or ignored, makes the write fail: the game says "セーブできませんでした!!" and plays
   on, keeps the good save, which still loads, and leaves no temporary file.
3. A save into a folder that does not exist, or onto a folder, says so too.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile

GOOD_SAVE = b"ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n"
NOT_SAVED = "セーブ中\nセーブできませんでした!!\n"


def play(game, folder, typed, limit_writes=False, ignore_xfsz=False):
    def limits():
        if ignore_xfsz:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        if limit_writes:
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY))
    run = subprocess.run([game], input=typed.encode("cp932"), capture_output=True, cwd=folder,
                         preexec_fn=limits, timeout=60)
    return run.returncode, run.stdout.decode("cp932")


def main():
    game = os.path.abspath(sys.argv[1])
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        save = os.path.join(folder, "game.sav")
        status, _ = play(game, folder, "1\nABC\n8 game.sav\n0\n")
        check(status == 0 and open(save, "rb").read() == GOOD_SAVE, "the good save was made")

        for ignore_xfsz in (False, True):
            how = "ignored" if ignore_xfsz else "at its default"
            status, output = play(game, folder, "1\nXYZ\n8 game.sav\n0\n", limit_writes=True,
                                  ignore_xfsz=ignore_xfsz)
            check(status == 0 and NOT_SAVED in output and output.endswith("(ロード→9 何もしない→10)\n"),
                  f"a write over the size limit, SIGXFSZ {how}, is refused (status {status})")
            check(open(save, "rb").read() == GOOD_SAVE, f"the good save survives (SIGXFSZ {how})")
            check(os.listdir(folder) == ["game.sav"], f"nothing is left: {os.listdir(folder)}")
        status, output = play(game, folder, "1\nXYZ\n9 game.sav\n0\n")
        check(status == 0 and "ロード完了!!" in output and "ABC店舗のステータス" in output
              and "残り資金 1000 万円" in output, "the good save loads after the refused ones")

        os.mkdir(os.path.join(folder, "folder.sav"))
        for target in ("missing/game.sav", "folder.sav"):
            status, output = play(game, folder, f"1\nXYZ\n8 {target}\n0\n")
            check(status == 0 and NOT_SAVED in output, f"a save to {target} is reported as failed")
        check(sorted(os.listdir(folder)) == ["folder.sav", "game.sav"]
              and os.listdir(os.path.join(folder, "folder.sav")) == [], "nothing else was written")

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
