#!/usr/bin/env python3
"""Saves on a FUSE file system (FAT through fusefat), where a file held by the save's look-up
cannot always be opened again through /proc once another save has replaced it.

Usage: saves_on_fuse.py MARUTEBO

- Four games saving one file fifty times each are never refused for another game's save:
  each save finds the file that is there now, and the file is always one save, whole.
- A stale temporary file of the player's, left by a save killed before its rename, is removed
  by the next save there, and a fresh one is kept (another save may be in flight).
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402

SAVE = "ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n".encode()


def mount_fat(folder):
    """A small FAT image mounted through fusefat: the mount point, or None (and why)."""
    if os.geteuid() != 0:
        return None, "a FUSE mount needs root here"
    for tool in ("fusefat", "mkfs.fat", "fusermount"):
        if shutil.which(tool) is None:
            return None, f"{tool} is not installed (make test installs fusefat and dosfstools)"
    if not os.path.exists("/dev/fuse"):
        return None, "there is no /dev/fuse"
    image, mount = os.path.join(folder, "fat.img"), os.path.join(folder, "mnt")
    os.mkdir(mount)
    with open(image, "wb") as made:
        made.truncate(16 << 20)
    subprocess.run(["mkfs.fat", image], check=True, capture_output=True)
    done = subprocess.run(["fusefat", "-o", "rw+", image, mount], capture_output=True)
    if done.returncode != 0:
        return None, f"fusefat would not mount: {done.stderr.decode(errors='replace')}"
    return mount, ""


def concurrent_saves(game, mount):
    games, saves = 24, 50
    script = b"1\nABC\n" + b"8 g.sav\n" * saves + b"0\n"
    runs = [subprocess.Popen([game], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, cwd=mount) for _ in range(games)]
    results = [run.communicate(script, timeout=120) for run in runs]
    saved = [out.decode("cp932").count("セーブ完了") for out, _ in results]
    errors = {err for _, err in results} - {b""}
    check(saved == [saves] * games and not errors
          and pathlib.Path(mount, "g.sav").read_bytes() == SAVE
          and os.listdir(mount) == ["g.sav"],
          f"{games} games saving one file {saves} times each on FUSE FAT: saved {saved}, "
          f"refused with {sorted(errors)[:3]}")


def stale_temporaries(game, mount):
    stale, fresh = (pathlib.Path(mount, name) for name in (".marutebo-save-stale1", ".marutebo-save-fresh1"))
    for left in (stale, fresh):
        left.write_bytes(SAVE)
    an_hour_and_more_ago = time.time() - 3700
    os.utime(stale, (an_hour_and_more_ago, an_hour_and_more_ago))
    done = subprocess.run([game], input=b"1\nABC\n8 g.sav\n0\n", capture_output=True, cwd=mount,
                          timeout=30)
    check(done.returncode == 0 and "セーブ完了" in done.stdout.decode("cp932")
          and sorted(os.listdir(mount)) == [".marutebo-save-fresh1", "g.sav"],
          f"the next save removes a stale temporary file and keeps a fresh one: "
          f"{sorted(os.listdir(mount))}")


def main():
    game = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        mount, why = mount_fat(folder)
        if mount is None:
            skipped(why)
            return
        try:
            concurrent_saves(game, mount)
            stale_temporaries(game, mount)
        finally:
            subprocess.run(["fusermount", "-u", mount], check=False)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
