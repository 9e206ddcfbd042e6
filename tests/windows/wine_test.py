#!/usr/bin/env python3
"""The Windows build, run under wine: the same bytes as on Linux, and the same saving rules.

Usage: wine_test.py MARUTEBO_EXE CASES_DIR [ZIP]

Every black-box transcript case is played through wine under the same frozen clock and must
give exactly the expected bytes (CP932, LF line ends) and the expected files. Then the save
and load cases: the 39-byte new game, CR LF typed at the prompt, a round trip, a Japanese file
name, and the refusals (a read-only file, a folder, a device, a name that is not CP932), with
no temporary file left behind. The wine prefix lives in a scratch folder removed afterwards.
The executable must need no DLL but Windows' own, and the zip for players must hold it with
the README and the licence in CR LF text.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "blackbox"))
from run_transcript import FROZEN_CLOCK, run_case  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, finish  # noqa: E402

NEW_ABC = b"ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n"
SAVED = "セーブ中\nセーブ完了\n".encode("cp932")
NOT_SAVED = "セーブ中\nセーブできませんでした!!\n".encode("cp932")
NOT_LOADED = "ロード中\nロードできませんでした!!\n".encode("cp932")


def wine_command():
    for candidate in ("/usr/lib/wine/wine64", shutil.which("wine64"), shutil.which("wine")):
        if candidate and os.path.exists(candidate):
            return candidate
    sys.exit("wine is not installed (install-deps test brings wine64)")


class wine:
    def __init__(self, exe, scratch):
        self.exe = exe
        # Every wine process, the server included, sees the same frozen wall clock; only the
        # monotonic clock runs, which wine times its own waits by.
        self.env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC", TMPDIR=scratch,
                        FAKETIME_DONT_FAKE_MONOTONIC="1")
        self.frozen = ["faketime", "-f", FROZEN_CLOCK]
        self.command = wine_command()
        server = os.path.join(os.path.dirname(self.command), "wineserver")
        self.server = server if os.path.exists(server) else "wineserver"
        subprocess.run([*self.frozen, self.command, "wineboot", "--init"], env=self.env,
                       capture_output=True, timeout=300)

    def play(self, typed, folder):
        run = subprocess.run([*self.frozen, self.command, self.exe], input=typed,
                             capture_output=True, cwd=folder, env=self.env, timeout=120)
        return run.returncode, run.stdout, run.stderr

    def stop(self):
        subprocess.run([self.server, "-k"], env=self.env)


def transcripts(game, cases):
    for case in sorted(pathlib.Path(cases).iterdir()):
        check(run_case(case, game.play, exact_bytes=True),
              f"transcript {case.name}: the same bytes as on Linux")


def saves(game, scratch):
    folder = os.path.join(scratch, "saves")
    os.mkdir(folder)
    path = lambda name: os.path.join(folder, name)  # noqa: E731

    status, output, _ = game.play(b"1\nABC\n8 game.sav\n0\n", folder)
    check(status == 0 and SAVED in output and open(path("game.sav"), "rb").read() == NEW_ABC,
          "a new game ABC saved at once is the same 39 bytes")
    status, output, _ = game.play(b"1\r\nABC\r\n8 crlf.sav\r\n0\r\n", folder)
    check(open(path("crlf.sav"), "rb").read() == NEW_ABC, "CR LF typed reads as everywhere")
    status, output, _ = game.play(b"1\nXYZ\n9 game.sav\n0\n", folder)
    check(status == 0 and "ロード完了!!".encode("cp932") in output
          and "ABC店舗のステータス".encode("cp932") in output, "the save loads back")
    japanese = "セーブ.sav"
    status, output, _ = game.play(b"1\nABC\n8 " + japanese.encode("cp932") + b"\n0\n", folder)
    check(SAVED in output and os.path.exists(path(japanese)),
          "a CP932 file name becomes the same name on the disk")

    with open(path("read-only.sav"), "wb") as kept:
        kept.write(b"kept")
    os.chmod(path("read-only.sav"), 0o444)
    os.mkdir(path("folder.sav"))
    for name in (b"read-only.sav", b"folder.sav", b"NUL", b"CON", b"\x81", b"ab\xffcd.sav",
                 b"missing\\game.sav"):
        status, output, err = game.play(b"1\nABC\n8 " + name + b"\n0\n", folder)
        check(status == 0 and NOT_SAVED in output and err.startswith(b"marutebo: " + name + b": ")
              and err.endswith(b"\r\n") and err.count(b"\n") == 1,
              f"saving to {name!r} is refused, and standard error says why: {err!r}")
    for name in (b"NUL", b"folder.sav", b"missing.sav", b"\x81"):
        status, output, err = game.play(b"1\nABC\n9 " + name + b"\n0\n", folder)
        check(status == 0 and NOT_LOADED in output and err.startswith(b"marutebo: " + name + b": ")
              and err.count(b"\n") == 1,
              f"loading {name!r} is refused, and standard error says why: {err!r}")
    check(open(path("read-only.sav"), "rb").read() == b"kept", "the read-only file is unchanged")
    left = sorted(os.listdir(folder))
    check(left == sorted(["game.sav", "crlf.sav", japanese, "read-only.sav", "folder.sav"]),
          f"nothing else was written, no temporary file: {left}")


def package(exe, zip_path):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                          text=True).stdout
    dlls = sorted(line.split()[-1].lower() for line in dump.splitlines() if "DLL Name:" in line)
    check(dlls != [] and set(dlls) <= {"kernel32.dll", "msvcrt.dll"},
          f"marutebo.exe needs no DLL beside it: {dlls}")
    if zip_path is None:
        return
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        folder = "marutebo-1.3.1-win64/"
        check(names == [folder + "LICENSE.txt", folder + "README.txt", folder + "marutebo.exe"],
              f"the zip holds the game, its README and the licence: {names}")
        for text in ("README.txt", "LICENSE.txt"):
            data = archive.read(folder + text)
            check(data.count(b"\n") == data.count(b"\r\n") > 0, f"{text} has CR LF line ends")
        readme = archive.read(folder + "README.txt").decode("utf-8")
        check("marutebo.exe" in readme and "遊び方" in readme and "How to play" in readme,
              "the README tells, in Japanese and English, how to play")


def main():
    exe, cases = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    package(exe, sys.argv[3] if len(sys.argv) > 3 else None)
    with tempfile.TemporaryDirectory() as scratch:
        game = wine(exe, scratch)
        try:
            transcripts(game, cases)
            saves(game, scratch)
        finally:
            game.stop()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
