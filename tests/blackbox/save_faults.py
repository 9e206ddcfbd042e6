#!/usr/bin/env python3
"""Faults while saving must never cost the player the save they had.

Usage: save_faults.py MARUTEBO [--sanitized]

1. A good save is made.
2. A file-size limit of 0 bytes, whether SIGXFSZ is at its default (which would end the
   game) or ignored, makes the write fail: the game says "セーブできませんでした!!" and plays
   on, keeps the good save, which still loads, and leaves no temporary file.
3. A save into a folder that does not exist, or onto a folder, says so too.
4. (A file system that refuses chmod, and every call of a save failing in turn, are tested
   in-process through the system-call seam: tests/platform/posix.)
5. A signal that comes while the new file is named and renamed (SIGUSR1, SIGALRM, SIGTERM,
   delivered by strace as the naming begins) waits until the save is whole and in place,
   then acts: nothing is left behind.
6. Without /proc (a mount namespace with an empty /proc), the unnamed file cannot be linked
   nor the old file opened again through /proc/self/fd: a new save and one over it are made
   all the same.
7. A FIFO is refused for loading without being opened: strace lists the game's opens, and
   the FIFO's name is only ever held (O_PATH), never opened to read.
8. On a FAT file system through FUSE (fusefat), which has no unnamed files and keeps no
   modes, a save and a save over it are made, and load back. 24 games saving one file 50
   times each there are never refused for another game's save (the held file cannot always
   be opened again through /proc once it is replaced: the look-up is made again), and the
   file is one save, whole. A stale temporary file of the player's, left by a save killed
   before its rename, is removed by the next save; a fresh one is kept.

Cases that cannot run here (no strace, no namespaces) say that they were skipped.
"""
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402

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

    unusual_systems(game)


# A sanitized build's leak check cannot run under ptrace or without /proc: it is off there.
NO_LEAK_CHECK = dict(os.environ, LSAN_OPTIONS="detect_leaks=0",
                     ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def traced(game, folder, typed, injected):
    """The game under strace with one fault injected; gives its status and output."""
    run = subprocess.run(["strace", "-f", "-o", os.devnull, "-e", injected, game],
                         input=typed.encode("cp932"), capture_output=True, cwd=folder, timeout=60,
                         env=NO_LEAK_CHECK)
    return run.returncode, run.stdout.decode("cp932")


def folder_read_once(game, folder):
    """A folder is read for stale temporaries at the first save into it, not at every save:
    the listing costs as much as the folder holds."""
    listed = os.path.join(folder, "..", os.path.basename(folder) + ".strace")
    run = subprocess.run(["strace", "-f", "-o", listed, "-e", "trace=getdents64", game],
                         input=b"1\nXYZ\n" + b"8 game.sav\n" * 5 + b"0\n", capture_output=True,
                         cwd=folder, timeout=60, env=NO_LEAK_CHECK)
    reads = [line for line in open(listed) if "getdents64(" in line]
    os.unlink(listed)
    check(run.returncode == 0 and run.stdout.decode("cp932").count("セーブ完了") == 5 and len(reads) == 2,
          f"five saves read their folder once (a listing and its end): {len(reads)} reads")


def save_without_proc(game, folder):
    """The save in a mount namespace whose /proc is empty."""
    save = os.path.join(folder, "game.sav")
    new_save = GOOD_SAVE.replace(b"ABC", b"XYZ")
    without_proc = subprocess.run(
        ["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /proc && exec "$0"', game],
        input=b"1\nXYZ\n8 game.sav\n8 game.sav\n0\n", capture_output=True, cwd=folder,
        timeout=60, env=NO_LEAK_CHECK)
    if without_proc.returncode != 0 and (b"unshare" in without_proc.stderr
                                         or b"mount: not found" in without_proc.stderr):
        skipped(f"no mount namespace here ({without_proc.stderr.decode().strip()})")
    else:
        check(without_proc.returncode == 0
              and without_proc.stdout.decode("cp932").count("セーブ完了") == 2
              and b"marutebo:" not in without_proc.stderr and os.path.exists(save)
              and open(save, "rb").read() == new_save
              and os.listdir(folder) == ["game.sav"],
              f"without /proc the save is made ({without_proc.stderr!r})")


def unusual_systems(game):
    new_save = GOOD_SAVE.replace(b"ABC", b"XYZ")
    with tempfile.TemporaryDirectory() as folder:
        save = os.path.join(folder, "game.sav")
        if shutil.which("strace") is None:
            skipped("strace is not installed (make test installs it): signals while renaming")
        else:
            for number in (signal.SIGUSR1, signal.SIGALRM, signal.SIGTERM):
                if os.path.exists(save):
                    os.unlink(save)
                status, output = traced(game, folder, "1\nXYZ\n8 game.sav\n0\n",
                                        f"inject=linkat:signal={number.name}")
                check(status == -number and os.path.exists(save)
                      and open(save, "rb").read() == new_save
                      and os.listdir(folder) == ["game.sav"],
                      f"{number.name} while naming acts once the save is in place "
                      f"(status {status}, {os.listdir(folder)})")
            folder_read_once(game, folder)
        if os.path.exists(save):
            os.unlink(save)
        if "--sanitized" in sys.argv:
            # The sanitizers read their options from /proc/self/environ: without /proc their
            # leak check cannot be turned off, and fails. The plain build runs this case.
            skipped("the save without /proc, in a sanitized build")
        else:
            save_without_proc(game, folder)

        fifo = os.path.join(folder, "waiting.sav")
        os.mkfifo(fifo)
        if shutil.which("strace") is not None:
            opened = os.path.join(folder, "opened.txt")
            run = subprocess.run(["strace", "-f", "-o", opened, "-e", "trace=open,openat", game],
                                 input=b"1\nXYZ\n9 waiting.sav\n0\n", capture_output=True,
                                 cwd=folder, timeout=60, env=NO_LEAK_CHECK)
            opens = [line for line in open(opened) if "waiting.sav" in line]
            check(run.returncode == 0 and "ロードできませんでした!!" in run.stdout.decode("cp932")
                  and opens != [] and all("O_PATH" in line for line in opens),
                  f"a FIFO is refused for loading before it is ever opened: {opens}")
        fat_saves(game)


def concurrent_fat_saves(game, mounted):
    games, saves = 24, 50
    script = b"1\nABC\n" + b"8 g.sav\n" * saves + b"0\n"
    runs = [subprocess.Popen([game], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, cwd=mounted, env=NO_LEAK_CHECK)
            for _ in range(games)]
    results = [run.communicate(script, timeout=120) for run in runs]
    saved = [out.decode("cp932").count("セーブ完了") for out, _ in results]
    errors = sorted({err for _, err in results} - {b""})
    check(saved == [saves] * games and not errors
          and pathlib.Path(mounted, "g.sav").read_bytes() == GOOD_SAVE
          and sorted(os.listdir(mounted)) == ["g.sav", "game.sav"],
          f"{games} games saving one file {saves} times each on FUSE FAT: saved {saved}, "
          f"refused with {errors[:3]}")


def stale_temporaries(game, mounted):
    stale, fresh = (pathlib.Path(mounted, name) for name in (".marutebo-save-stale1",
                                                              ".marutebo-save-fresh1"))
    for left in (stale, fresh):
        left.write_bytes(GOOD_SAVE)
    an_hour_and_more_ago = time.time() - 3700
    os.utime(stale, (an_hour_and_more_ago, an_hour_and_more_ago))
    status, output = play(game, mounted, "1\nABC\n8 g.sav\n0\n")
    check(status == 0 and "セーブ完了" in output
          and sorted(os.listdir(mounted)) == [".marutebo-save-fresh1", "g.sav", "game.sav"],
          f"the next save removes a stale temporary file and keeps a fresh one: "
          f"{sorted(os.listdir(mounted))}")


def fat_saves(game):
    """Saves on a FAT image mounted through FUSE: no O_TMPFILE, and fchmod is ENOSYS."""
    tools = [tool for tool in ("fusefat", "mkfs.vfat", "fusermount") if shutil.which(tool) is None]
    if tools or os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
        skipped(f"no FUSE FAT mount here (needs root, /dev/fuse and {tools or 'fusefat'}; make "
                "test installs fusefat and dosfstools)")
        return
    with tempfile.TemporaryDirectory() as folder:
        image, mounted = os.path.join(folder, "fat.img"), os.path.join(folder, "mounted")
        os.mkdir(mounted)
        with open(image, "wb") as made:
            made.truncate(4 << 20)
        subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
        mount = subprocess.run(["fusefat", "-o", "rw+", image, mounted], capture_output=True)
        if mount.returncode != 0:
            skipped(f"fusefat cannot mount here ({mount.stderr.decode().strip()})")
            return
        try:
            status, output = play(game, mounted, "1\nXYZ\n8 game.sav\n8 game.sav\n9 game.sav\n0\n")
            saved = open(os.path.join(mounted, "game.sav"), "rb").read()
            check(status == 0 and output.count("セーブ完了") == 2 and "ロード完了!!" in output
                  and saved == GOOD_SAVE.replace(b"ABC", b"XYZ")
                  and os.listdir(mounted) == ["game.sav"],
                  f"a save and a save over it on FUSE FAT are made and load ({os.listdir(mounted)})")
            concurrent_fat_saves(game, mounted)
            stale_temporaries(game, mounted)
        finally:
            subprocess.run(["fusermount", "-u", mounted], check=True)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
