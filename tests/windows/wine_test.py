#!/usr/bin/env python3
"""The Windows build, run under wine: the same bytes as on Linux, and the same saving rules.

Usage: wine_test.py package|transcripts|saves|console MARUTEBO_EXE CASES_DIR [ZIP]
       wine_test.py save_faults SAVE_FAULT_TESTS_EXE

In parts that run side by side, each in a wine prefix of its own.

Every black-box transcript case is played through wine under the same frozen clock and must
give exactly the expected bytes (CP932, LF line ends) and the expected files. Then the save
and load cases: the 39-byte new game, CR LF typed at the prompt, a round trip, a Japanese file
name, and the refusals (a read-only file, a folder, a device, a name that is not CP932), with
no temporary file left behind, and each refusal's reason on standard error. A new save is a
plain visible file and a replaced one keeps its attributes (hidden stays hidden), as wine
keeps them. On a console (a terminal that wine makes one): Japanese typed with standard output
redirected to a file reaches the game as CP932, and Ctrl-C typed while a save is flushed
(strace holds fsync) lets the save land whole and ends the program; a probe raises Ctrl-C
through the console outside a save (the program ends at once) and inside one (the save goes
on to its end, then the program ends before anything more is written).
The save_faults part runs the Windows save tests (GoogleTest, built with the system-call hook):
every call of a save failing, Ctrl-C taken at every step, the process killed at every step.
The wine prefix lives in a scratch folder removed afterwards. The executable must need no DLL
but Windows' own and declare long paths in its manifest, and the zip for players must hold it
with the README (UTF-8 with a byte-order mark) and the licence in CR LF text. The saves part
ends with the journals (a game cut off and continued with --resume is the game never cut off)
and the options the terminal front end takes, read by the same table.
"""
import calendar
import errno
import fcntl
import os
import pathlib
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "blackbox"))
from run_transcript import FROZEN_CLOCK, run_case  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
READ_ONLY, HIDDEN, ARCHIVE = 0x1, 0x2, 0x20
CTRL_C_EXIT = 0xC000013A % 256  # STATUS_CONTROL_C_EXIT, as wine's exit status shows it
NEW_ABC = b"ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n"
SAVED = "セーブ中\nセーブ完了\n".encode("cp932")
NOT_SAVED = "セーブ中\nセーブできませんでした!!\n".encode("cp932")
LEFT_UNSTARTED = ("explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe", "rpcss.exe",
                  "svchost.exe", "winemenubuild.exe")
NOT_LOADED = "ロード中\nロードできませんでした!!\n".encode("cp932")


# A line of wine's own diagnostics: the thread, the class and the channel (0024:err:module:).
WINE_DIAGNOSTIC = re.compile(rb"^[0-9a-f]{4}:(err|fixme|warn|trace):")


def wine_command():
    """wine's program, or None where it is not installed. The loader itself comes first:
    Debian's wine package puts a wrapper on the PATH that writes its own warning ("it looks
    like wine32 is missing") on standard error ahead of the game's."""
    for candidate in ("/usr/lib/wine/wine64", shutil.which("wine64"), shutil.which("wine")):
        if candidate and os.path.exists(candidate):
            return candidate
    return None


class wine:
    def __init__(self, exe, scratch):
        self.exe = exe
        # Every wine process, the server included, sees the same frozen wall clock; only the
        # monotonic clock runs, which wine times its own waits by.
        self.env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC", TMPDIR=scratch,
                        FAKETIME_DONT_FAKE_MONOTONIC="1")
        self.frozen = frozen_at(FROZEN_CLOCK)
        self.command = wine_command()
        server = os.path.join(os.path.dirname(self.command), "wineserver")
        self.server = server if os.path.exists(server) else "wineserver"
        subprocess.run([self.command, "wineboot", "--init"], env=dict(self.env, **self.frozen),
                       capture_output=True, timeout=300)
        # Once the prefix is made, wine's desktop and services (its shell, service manager,
        # device and plug-and-play managers, RPC) are left unstarted: a console program needs
        # none of them, and starting them took two of the three seconds of every run.
        self.env["WINEDLLOVERRIDES"] += ";" + ",".join(LEFT_UNSTARTED) + "="

    def play(self, typed, folder, arguments=()):
        """Plays the game on typed bytes (with the arguments given): status, standard output,
        standard error. Wine's own
        errors (WINEDEBUG=err+all) are taken out of standard error; when the game ends without
        writing anything, they are printed, so that the log says why (a run once failed so,
        and could not be made to fail again)."""
        run = subprocess.run([self.command, self.exe, *arguments], input=typed,
                             capture_output=True, cwd=folder, timeout=120,
                             env=dict(self.env, WINEDEBUG="err+all", **self.frozen))
        # libfaketime's own complaint is the clock's, not the game's: under wine, a child may
        # start after the process that made the clock's shared segment has ended (wine's
        # launcher), and libfaketime then says so and keeps the clock it was given.
        wines, games = [], []
        for line in run.stderr.splitlines(keepends=True):
            ours = not (WINE_DIAGNOSTIC.match(line) or line.startswith(b"libfaketime: "))
            (games if ours else wines).append(line)
        if run.stdout == b"" and run.returncode != 0:
            print(f"the game under wine ended with {run.returncode} and wrote nothing; "
                  f"wine said:\n{b''.join(wines).decode(errors='replace') or '(nothing)'}")
        return run.returncode, run.stdout, b"".join(games)

    def on_console(self, folder, steps, output_file=None, held_fsync=False, program=None):
        """Plays on a console: standard input a terminal (wine makes it the console), standard
        output that terminal too, or the file named. Each step waits for a prompt (UTF-8 on
        the terminal, CP932 in the file), then types its line; a line None is Ctrl-C, pressed
        once the save's temporary file exists. With held_fsync, strace holds every fsync for
        4 s. program: another Windows program and its arguments, in place of the game. Gives
        the status and what the terminal showed."""
        master, slave = os.openpty()
        out = open(output_file, "wb") if output_file else slave
        held = ["strace", "-f", "-o", "/dev/null", "-e", "trace=fsync",
                "-e", "inject=fsync:delay_enter=4000000"] if held_fsync else []
        process = subprocess.Popen(
            [*held, self.command, *(program or [self.exe])], stdin=slave, stdout=out,
            stderr=subprocess.DEVNULL, cwd=folder, env=dict(self.env, LANG="C.UTF-8",
                                                             TERM="xterm"),
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        if output_file:
            out.close()
        shown = b""
        for prompt, line in steps:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                shown += read_for(master, 0.1)
                seen = open(output_file, "rb").read().decode("cp932", "replace") \
                    if output_file else shown.decode("utf-8", "replace")
                if prompt in seen:
                    break
            if line is None:  # Ctrl-C once the save's temporary file exists (fsync is held)
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline and not any(
                        name.startswith(".marutebo-save-") for name in os.listdir(folder)):
                    shown += read_for(master, 0.05)
                shown += read_for(master, 0.5)
            os.write(master, b"\x03" if line is None else line.encode() + b"\r")
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
        shown += read_for(master, 0.2)
        os.close(master)
        return status, shown

    def stop(self):
        subprocess.run([self.server, "-k"], env=self.env)


def as_text(shown):
    """What wine's console drew, as text: it draws a character at a time, moves the cursor
    right over a space and hides the cursor meanwhile."""
    moved = re.sub(rb"\x1b\[(\d*)C", lambda move: b" " * int(move.group(1) or 1), shown)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", moved).decode("utf-8", "replace")


def read_for(master, seconds):
    shown = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                shown += os.read(master, 65536)
            except OSError:
                break
    return shown


def dos_attributes(path):
    """The DOS attributes wine keeps beside a file, in its extended attribute user.DOSATTRIB
    (0x1 read-only, 0x2 hidden, 0x20 archive); none kept is 0. Read there, not through
    attrib, whose output wine now and then leaves empty."""
    try:
        return int(os.getxattr(path, "user.DOSATTRIB").strip(b"\0"), 16)
    except OSError as error:
        if error.errno == errno.ENODATA:
            return 0
        raise


def attributes_kept(game, folder):
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    try:
        os.setxattr(path(""), "user.marutebo", b"1")
    except OSError:
        skipped("the folder keeps no extended attributes, where wine keeps a file's attributes")
        return
    game.play(b"1\nABC\n8 new.sav\n0\n", folder)
    shown = dos_attributes(path("new.sav"))
    check(shown & (HIDDEN | READ_ONLY) == 0, f"a new save is a plain visible file ({shown:#x})")
    for name, hidden in (("visible.sav", False), ("hidden.sav", True)):
        with open(path(name), "wb") as old:
            old.write(b"old")
        if hidden:
            os.setxattr(path(name), "user.DOSATTRIB", b"0x22")
        before = dos_attributes(path(name))
        game.play(f"1\nABC\n8 {name}\n0\n".encode(), folder)
        after = dos_attributes(path(name))
        check(open(path(name), "rb").read() == NEW_ABC and after & ~ARCHIVE == before & ~ARCHIVE
              and bool(after & HIDDEN) == hidden,
              f"a replaced {'hidden' if hidden else 'visible'} file keeps its attributes "
              f"({before:#x} -> {after:#x})")


START = "ゲームを始めますか"
NAME = "はじめる店の名前を入力してください"
MENU = "何もしない→10"


def console_cases(game, scratch):
    folder = os.path.join(scratch, "console")
    os.mkdir(folder)
    # Typed Japanese reaches the game as CP932 with standard output redirected to a file.
    status, _ = game.on_console(folder, [(START, "1"), (NAME, "丸亀屋"), (MENU, "8 redir.sav"),
                                         ("セーブ完了", "0")],
                                output_file=os.path.join(folder, "out.txt"))
    saved = os.path.join(folder, "redir.sav")
    first = open(saved, "rb").read().split(b"\r\n")[0] if os.path.exists(saved) else None
    check(status == 0 and first == "丸亀屋".encode("cp932"),
          f"typed on the console with the output redirected, 丸亀屋 is saved as CP932 ({first!r})")
    # Ctrl-C typed while a save is flushed to the disk (strace holds fsync), once: the save
    # lands whole, nothing is left behind, and the program ends by Ctrl-C
    # (STATUS_CONTROL_C_EXIT). Whether wine runs the handler while the saving thread is held,
    # or only after the save (the game then says セーブ完了 first, right for a Ctrl-C that
    # comes after it), is wine's timing: that order is checked by the probe below.
    status, shown = game.on_console(folder, [(START, "1"), (NAME, "ABC"), (MENU, "8 held.sav"),
                                             ("セーブ中", None)], held_fsync=True)
    saved = os.path.join(folder, "held.sav")
    whole = os.path.exists(saved) and open(saved, "rb").read() == NEW_ABC
    left = [entry for entry in os.listdir(folder) if entry.startswith(".marutebo")]
    check(whole and left == [] and status == CTRL_C_EXIT,
          f"Ctrl-C typed during a save: it lands whole, nothing is left, the program ends by "
          f"Ctrl-C (status {status}, whole {whole}, left {left})")
    print(f"note: wine ran the handler {'after' if 'セーブ完了'.encode() in shown else 'during'} "
          "the save")
    # The order, at points the probe chooses: Ctrl-C raised through the console (as a key
    # press is) outside a save ends the program at once; inside one, the save goes on to its
    # end, and the program ends there before it writes anything more.
    probe = os.path.join(os.path.dirname(game.exe), "console_control_probe.exe")
    for where, goes_on in (("outside", False), ("inside", True)):
        status, shown = game.on_console(folder, [], program=[probe, where])
        told = as_text(shown)
        check(status == CTRL_C_EXIT and ("the save goes on" in told) == goes_on
              and "not ended" not in told and "did not run" not in told,
              f"Ctrl-C raised {where} a save ends the program "
              f"{'once the save is done' if goes_on else 'at once'} (status {status}, {told!r})")
    # A store name that holds terminal commands, loaded and shown on the console. Wine's
    # console writes them through to the terminal whatever the mode, so this is only looked at.
    with open(os.path.join(folder, "escape.sav"), "wb") as save:
        save.write(b"\x1b[31mRED\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n")
    status, shown = game.on_console(folder, [(START, "1"), (NAME, "ABC"), (MENU, "9 escape.sav"),
                                             ("月のステータス", "0")])
    through = b"\x1b[31mRED" in shown
    print(f"note: on wine's console a loaded ESC [31m reaches the terminal "
          f"{'as ESC' if through else 'otherwise'} (status {status})")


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
    # Devices and the device namespaces, with either slash: refused before opening (a missing
    # pipe would otherwise be looked for, and said missing).
    for name in (b"COM1", b"com1.sav", b"LPT2", b"aux.txt", b"//./pipe/none", b"\\\\.\\pipe\\none",
                 b"//?/GLOBALROOT/Device/Null", b"\\\\?\\C:\\x.sav", b"/\\./pipe/none"):
        status, output, err = game.play(b"1\nABC\n9 " + name + b"\n8 " + name + b"\n0\n", folder)
        reason = b"marutebo: " + name + b": not a plain file\r\n"
        check(status == 0 and NOT_LOADED in output and NOT_SAVED in output and err == reason * 2,
              f"loading and saving the device name {name!r} are refused: {err!r}")
    check(open(path("read-only.sav"), "rb").read() == b"kept", "the read-only file is unchanged")
    left = sorted(os.listdir(folder))
    check(left == sorted(["game.sav", "crlf.sav", japanese, "read-only.sav", "folder.sav"]),
          f"nothing else was written, no temporary file: {left}")


def journals(game, scratch, cases):
    """Every game is kept in %LOCALAPPDATA%\\marutebo\\journals: one cut off before its last
    answer and continued by --resume shows the same dialogue and leaves the same journal, byte
    for byte, as the game played without a break; a game whose input ended is finished; with
    no game left unfinished, --resume says so in one line and ends with status 1."""
    folder = os.path.join(scratch, "journal-games")
    os.mkdir(folder)
    (kept,) = pathlib.Path(game.env["WINEPREFIX"], "drive_c", "users").glob("*/AppData/Local")
    kept = kept / "marutebo" / "journals"
    for earlier in kept.glob("*.journal"):  # the saves' games
        earlier.unlink()
    case = pathlib.Path(cases) / "first_months"
    typed = case.joinpath("input.txt").read_text(encoding="utf-8").encode("cp932")
    status, played, _ = game.play(typed, folder)
    (whole,) = kept.glob("*.journal")
    record = whole.read_bytes()
    check(status == 0 and played == case.joinpath("expected.txt").read_text(encoding="utf-8").encode("cp932")
          and re.search(rb"\ne quit [0-9a-f]{8}\n$", record) is not None,
          "a game played alone is kept, finished by menu 0, its dialogue unchanged")
    cut = re.sub(rb"i 0%0A\ne quit [0-9a-f]{8}\n$", b"", record)
    cut_off = kept / "29991231T235959Z-1.journal"
    cut_off.write_bytes(cut)
    status, resumed, err = game.play(b"0\n", folder, ["--resume"])
    check(status == 0 and resumed == played and cut_off.read_bytes() == record,
          f"a game cut off at its menu, continued, is the game played without a break {err!r}")
    status, output, err = game.play(b"", folder, ["--resume"])
    check(status == 1 and output == b"" and err == b"marutebo: there is no unfinished game to continue\r\n",
          f"with none unfinished, --resume says so: {err!r}")
    before = set(kept.glob("*.journal"))
    game.play(b"1\nABC\n", folder)
    (newest,) = set(kept.glob("*.journal")) - before
    check(re.search(rb"\ne input [0-9a-f]{8}\n$", newest.read_bytes()) is not None,
          "a game whose input ended is finished")
    # A hundred finished games newer than one past the bound (17 MiB): that oldest one is
    # removed when the next game begins, as any finished journal beyond the hundred is.
    oversized = kept / "19990101T000000Z-1.journal"
    oversized.write_bytes(record[:-len(record.rsplit(b"\n", 2)[-2]) - 1] + b"i " + b"a" * (17 << 20) + b"\n" +
                          record.rsplit(b"\n", 2)[-2] + b"\n")
    for number in range(100):
        (kept / f"21000101T000000Z-{number}.journal").write_bytes(record)
    game.play(b"2\n", folder)
    left = len(list(kept.glob("*.journal")))
    check(not oversized.exists() and left == 101,
          f"a finished journal past the bound is removed beyond the newest hundred ({left} left: "
          f"the hundred and the new game's)")
    for number in range(100):
        (kept / f"21000101T000000Z-{number}.journal").unlink(missing_ok=True)


def options(game, scratch, cases):
    """From a console the program takes the options the terminal front end takes: --help and
    --version say so; an unknown argument is refused with the usage; --daily plays today's
    game; --resume NAME continues that game; --replay FILE shows the game with each answer
    after its question; what the Windows program does not do yet is refused in one line."""
    folder = os.path.join(scratch, "option-games")
    os.mkdir(folder)
    (kept,) = pathlib.Path(game.env["WINEPREFIX"], "drive_c", "users").glob("*/AppData/Local")
    kept = kept / "marutebo" / "journals"
    status, told, err = game.play(b"", folder, ["--help"])
    check(status == 0 and "使い方: marutebo".encode("cp932") in told and b"Usage: marutebo" in told
          and b"%LOCALAPPDATA%\\marutebo\\journals\\" in told and b"Not in the Windows program yet: --language"
          in told and err == b"",
          f"--help: the usage in CP932, naming where journals are kept and what is not here yet ({status}, {err!r})")
    version = subprocess.run(["sh", os.path.join(ROOT, "scripts", "version")], capture_output=True,
                             text=True).stdout.strip()
    status, said, err = game.play(b"", folder, ["--version"])
    check(status == 0 and said == f"marutebo {version} (Windows)\n".encode(), f"--version: {said!r}")
    for wrong, named in ((["-x"], "-x"), (["--help", "extra"], "extra")):
        status, out, err = game.play(b"", folder, wrong)
        check(status == 2 and out == b"" and err.startswith(f"marutebo: {named}: ".encode()) and b"Usage:" in err,
              f"{wrong}: {named} refused with the usage, status 2 ({err[:60]!r})")
    for later in (["--language", "en"], ["--history"], ["--scores"], ["--games"]):
        status, out, err = game.play(b"", folder, later)
        check(status == 2 and out == b"" and err.count(b"\n") == 1 and b"not in the Windows program yet" in err,
              f"{later}: refused in one line, status 2 ({err!r})")
    # Today's game: its journal says the day's first second (the clock is frozen at midnight).
    before = set(kept.glob("*.journal"))
    status, _, _ = game.play(b"1\nABC\n0\n", folder, ["--daily"])
    (daily,) = set(kept.glob("*.journal")) - before
    day = int(calendar.timegm(time.strptime(FROZEN_CLOCK, "%Y-%m-%d %H:%M:%S"))) // 86400 * 86400
    second_record = daily.read_bytes().split(b"\n")[1]
    check(status == 0 and second_record == f"y {day}".encode(),
          f"--daily plays the game of the day ({second_record!r})")
    # A game cut off at its menu, continued by its name.
    case = pathlib.Path(cases) / "first_months"
    typed = case.joinpath("input.txt").read_text(encoding="utf-8").encode("cp932")
    before = set(kept.glob("*.journal"))
    status, played, _ = game.play(typed, folder)
    (whole,) = set(kept.glob("*.journal")) - before
    record = whole.read_bytes()
    named = kept / "29991231T235959Z-2.journal"
    named.write_bytes(re.sub(rb"i 0%0A\ne quit [0-9a-f]{8}\n$", b"", record))
    status, resumed, err = game.play(b"0\n", folder, ["--resume", named.name])
    check(status == 0 and resumed == played and named.read_bytes() == record,
          f"--resume NAME continues that game as never cut off {err!r}")
    status, _, err = game.play(b"", folder, ["--resume", "nosuch.journal"])
    check(status == 1 and err == b"marutebo: not an unfinished game to continue\r\n",
          f"--resume of no unfinished game: status 1, one line ({err!r})")
    # The replay: the game's lines as they were, each typed line after the question it answered.
    status, shown, err = game.play(b"", folder, ["--replay", str(whole)])
    answers = typed.split(b"\n")[:-1] if typed.endswith(b"\n") else typed.split(b"\n")
    lines, rest = shown.split(b"\n"), played.split(b"\n")
    taken, expected = 0, []
    for line in lines:  # each line is the game's next, or else the player's next answer
        if rest and line == rest[0]:
            rest.pop(0)
        elif taken < len(answers) and line == answers[taken]:
            taken += 1
        else:
            expected.append(line)
    check(status == 0 and not rest and taken == len(answers) and not expected
          and "ゲームを始めますか?(y→1/n→2)\n".encode("cp932") + answers[0] + b"\n" in shown,
          f"--replay FILE shows the game with its {len(answers)} answers ({status}, {err!r}, {expected[:3]!r}, "
          f"{len(rest)} lines of the game and {len(answers) - taken} answers not shown)")


def package(exe, zip_path):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                          text=True).stdout
    dlls = sorted(line.split()[-1].lower() for line in dump.splitlines() if "DLL Name:" in line)
    check(dlls != [] and set(dlls) <= {"kernel32.dll", "msvcrt.dll"},
          f"marutebo.exe needs no DLL beside it: {dlls}")
    check(b"<ws2:longPathAware>true</ws2:longPathAware>" in open(exe, "rb").read(),
          "marutebo.exe carries a manifest that declares long paths")
    if zip_path is None:
        return
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        folder = os.path.basename(zip_path).removesuffix(".zip") + "/"
        check(names == [folder + "LICENSE.txt", folder + "README.txt", folder + "marutebo.exe"],
              f"the zip holds the game, its README and the licence: {names}")
        for text in ("README.txt", "LICENSE.txt"):
            data = archive.read(folder + text)
            check(data.count(b"\n") == data.count(b"\r\n") > 0, f"{text} has CR LF line ends")
        check(archive.read(folder + "README.txt").startswith(b"\xef\xbb\xbf"),
              "README.txt starts with a UTF-8 byte-order mark")
        readme = archive.read(folder + "README.txt").decode("utf-8-sig")
        check("marutebo.exe" in readme and "遊び方" in readme and "How to play" in readme,
              "the README tells, in Japanese and English, how to play")
        check(all(words in readme for words in ("すべて展開", "Extract All", "SmartScreen")),
              "the README says to extract the zip first and what SmartScreen may say")


def save_faults(tests, scratch):
    """The Windows save tests, in a folder of their own; their output is shown."""
    folder = os.path.join(scratch, "faults")
    os.makedirs(folder)
    run = subprocess.run([tests.command, tests.exe], capture_output=True, cwd=folder,
                         env=tests.env, timeout=300)
    output = run.stdout.decode("utf-8", "replace")
    sys.stdout.write(output)
    if run.returncode == 0 and "[  SKIPPED ]" in output:
        skipped("wine could not start a child process for a case of the Windows save tests")
        return
    check(run.returncode == 0, f"the Windows save tests pass under wine (status {run.returncode})")


PARTS = ("package", "transcripts", "saves", "console", "save_faults")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in PARTS:
        sys.exit(f"usage: wine_test.py {'|'.join(PARTS)} MARUTEBO_EXE CASES_DIR [ZIP]")
    part, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    cases = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if not os.path.isfile(exe):
        # The Windows trees are make windows's and make windows-tests's (make test builds both).
        skipped(f"{exe} is not built here: make windows and make windows-tests build it")
        return
    if part == "package":
        package(exe, sys.argv[4] if len(sys.argv) > 4 else None)
        return
    if wine_command() is None:
        skipped("wine64 is not installed (make test installs it)")
        return
    if libfaketime() is None:
        skipped(MISSING)
        return
    # Each part in a wine prefix of its own, so that the parts run side by side.
    with tempfile.TemporaryDirectory() as scratch:
        game = wine(exe, scratch)
        try:
            if part == "transcripts":
                transcripts(game, cases)
            elif part == "save_faults":
                save_faults(game, scratch)
            elif part == "saves":
                saves(game, scratch)
                attributes_kept(game, os.path.join(scratch, "saves"))
                journals(game, scratch, cases)
                options(game, scratch, cases)
            else:
                console_cases(game, scratch)
        finally:
            game.stop()
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
