#!/usr/bin/env python3
"""The front end on a pseudo-terminal driven byte by byte: terminals of another character set
(EUC-JP and Shift_JIS locales, made for the test), output that is not the terminal, TERM=dumb,
and the game's reason lines among its dialogue.

Usage: pty_test.py FRONT_END

In each set: Backspace removes one whole character (丸亀屋, Backspace, 本 gives the game 丸亀本),
and a loaded store name that holds terminal commands (ESC [2J, an OSC 52 clipboard write)
reaches the terminal in caret notation, never as ESC. With the output in a file, the file holds
the dialogue only and the terminal echoes what is typed; TERM=dumb gets no escape sequence; a
refused load's reason line comes between ロード中 and ロードできませんでした!! with the front end held
behind the game.
"""
import fcntl
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from pty_terminal import terminal  # noqa: E402
from checks import check, run_as_test, skipped  # noqa: E402
from locales import japanese_locales  # noqa: E402

SEVEN_EUC_JP = b"\xa1\xc1\xa1\xdd\xa1\xc2\xa1\xf1\xa1\xf2\xa2\xcc\xa1\xc0"
SEVEN_CP932 = b"\x81\x60\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x5f"
HOSTILE_NAME = b"\x1b[2J\x1b]52;c;cHduZWQ=\x07\x1b[31m"
HOSTILE_SHOWN = "^[[2J^[]52;c;cHduZWQ=^G^[[31m"
NUMBERS = b"\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n"
# The front end's own sequences: line drawing and bracketed paste. Nothing else may carry ESC.
OWN = (b"\x1b[J", b"\x1b[?2004h", b"\x1b[?2004l")


def stray_escapes(output):
    for own in OWN:
        output = output.replace(own, b"")
    for movement in (b"A", b"C"):  # cursor up and right, with a count
        parts = output.split(b"\x1b[")
        output = parts[0] + b"".join(
            part.lstrip(b"0123456789")[1:] if part.lstrip(b"0123456789")[:1] == movement
            else b"\x1b[" + part for part in parts[1:])
    return output.count(b"\x1b")


UTF8 = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")


def output_elsewhere(play, folder):
    # marutebo > file on a terminal: the terminal echoes the typing; the file gets the
    # dialogue and nothing the line editor would draw.
    path = os.path.join(folder, "dialogue.txt")
    with open(path, "wb") as file:
        run = terminal(play, folder, UTF8, stdout=file)
        run.type(b"1\r")
        run.type("丸亀屋\r".encode())
        run.type(b"0\r")
        status = run.end()
    dialogue = open(path, "rb").read()
    check(status == 0 and "丸亀屋" in run.seen.decode(errors="replace")
          and b"\x1b" not in run.seen,
          f"output in a file: the terminal echoes the typing, no sequence drawn ({run.seen!r})")
    text = dialogue.decode(errors="replace")
    check(b"\x1b" not in dialogue and b"\r" not in dialogue and text.startswith("マルテボVer")
          and "丸亀屋店舗この名前ではじめます。\n" in text
          and text.endswith("(ロード→9 何もしない→10)\n"),
          f"output in a file: the file holds the game's dialogue only ({dialogue[-60:]!r})")

    run = terminal(play, folder, dict(UTF8, TERM="dumb"))
    run.type(b"1\r")
    ok = run.wait_for("はじめる店の名前".encode())
    run.type(b"AB\x7fC\r")
    ok = ok and run.wait_for("AC店舗この名前ではじめます。".encode())
    run.type(b"0\r")
    status = run.end()
    check(ok and status == 0 and b"\x1b" not in run.seen,
          f"TERM=dumb: no escape sequence, the terminal's own erase works ({run.seen[-80:]!r})")


def reason_lines_in_order(play, folder):
    # The game writes ロード中, the reason on standard error, then ロードできませんでした!!: the
    # terminal shows them so. strace holds the front end after each poll, so the game has
    # written all three before the front end reads any (the front end of old then showed the
    # reason first, and later after both lines now and then).
    if shutil.which("strace") is None:
        skipped("strace is not installed (make test installs it): the reason line's order needs it, to hold the front end")
        return
    # A sanitized build's leak check cannot run under strace (it needs ptrace itself).
    traced = dict(UTF8, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                            "detect_leaks=0"])))
    run = terminal(play, folder, traced,
                   held=("strace", "-o", os.devnull, "-e", "inject=poll:delay_exit=200000"))
    run.type(b"1\rabc\r9\rnosuch.sav\r")
    ok = run.wait_for("ロードできませんでした!!".encode())
    ok = ok and run.wait_for("(ロード→9 何もしない→10)".encode(), 2)
    run.type(b"0\r")
    status = run.end()
    shown = run.seen.decode(errors="replace")
    loading = shown.find("ロード中")
    reason = shown.find("marutebo: nosuch.sav: No such file or directory")
    failed = shown.find("ロードできませんでした!!")
    check(ok and status == 0 and 0 <= loading < reason < failed,
          f"on a terminal the reason line comes between ロード中 and ロードできませんでした!! "
          f"({shown[loading - 10:][:120]!r})")


def restored_when_blocked(play, folder):
    # The terminal stops reading while the game floods it, and SIGTERM comes: the front end
    # ends all the same, and bracketed paste is turned off on the terminal (else the shell's
    # pastes would arrive wrapped in ^[[200~ ... ^[[201~).
    run = terminal(play, folder, UTF8)
    ok = run.wait_for("ゲームを始めますか".encode())
    run.type(b"1\rABC\r")
    ok = ok and run.wait_for("何もしない→10".encode())
    flags = fcntl.fcntl(run.master, fcntl.F_GETFL)
    fcntl.fcntl(run.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    flood = b"9 /nonexistent.sav\r" * 2000
    while flood:  # typed until the front end, blocked on its output, takes no more
        try:
            flood = flood[os.write(run.master, flood[:4096]):]
        except BlockingIOError:
            break
    fcntl.fcntl(run.master, fcntl.F_SETFL, flags)
    run.seen = b""
    run.process.send_signal(signal.SIGTERM)
    try:
        status = run.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        run.process.kill()
        status = run.process.wait()
    run.wait_for(b"\x1b[?2004l", 2)
    os.close(run.master)
    check(ok and status == -signal.SIGTERM and run.seen.endswith(b"\x1b[?2004l"),
          f"blocked, then SIGTERM: it ends and paste mode is off ({status}, {run.seen[-40:]!r})")


def main():
    play = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        restored_when_blocked(play, folder)
        output_elsewhere(play, folder)
        reason_lines_in_order(play, folder)
        locpath = os.path.join(folder, "locales")
        os.mkdir(locpath)
        with open(os.path.join(folder, "hostile.sav"), "wb") as save:
            save.write(HOSTILE_NAME + NUMBERS)
        with open(os.path.join(folder, "seven.sav"), "wb") as save:
            save.write(SEVEN_CP932 + NUMBERS)
        for charmap, codec, locale_env in japanese_locales(locpath):
            env = dict(os.environ, TERM="xterm", **locale_env)
            run = terminal(play, folder, env)
            ok = run.wait_for("ゲームを始めますか".encode(codec))
            run.type(b"1\r")
            ok = ok and run.wait_for("はじめる店の名前を入力してください".encode(codec))
            run.type("丸亀屋".encode(codec))
            run.type(b"\x7f")
            run.type("本\r".encode(codec))
            ok = ok and run.wait_for("店舗この名前ではじめます。".encode(codec))
            run.type(b"8 save.sav\r")
            ok = ok and run.wait_for("セーブ完了".encode(codec))
            if charmap == "EUC-JP":
                # The six characters the C library's EUC-JP maps otherwise than CP932, and ＼:
                # a loaded name shows them as an EUC-JP terminal types them, and a name typed
                # with them names the file with the bytes typed.
                run.type(b"9 seven.sav\r")
                ok = ok and run.wait_for(SEVEN_EUC_JP + "店舗のステータス".encode(codec))
                run.type(b"8 " + SEVEN_EUC_JP + b".sav\r")
                named = os.path.join(folder.encode(), SEVEN_EUC_JP + b".sav")
                deadline = time.monotonic() + 10
                while not os.path.exists(named) and time.monotonic() < deadline:
                    run.wait_for(b"\0", 0.1)  # reads what the game shows meanwhile
                check(ok and os.path.exists(named),
                      "EUC-JP: 〜−‖¢£¬＼ of a loaded name show as typed; typed, they name the file")
            run.type(b"9 hostile.sav\r")
            ok = ok and run.wait_for((HOSTILE_SHOWN + "店舗のステータス").encode(codec))
            run.type(b"0\r")
            status = run.end()
            saved = open(os.path.join(folder, "save.sav"), "rb").read().split(b"\r\n")[0]
            check(ok and status == 0 and saved == "丸亀本".encode("cp932"),
                  f"{charmap}: 丸亀屋, Backspace, 本 gives the game 丸亀本 ({saved!r})")
            check(ok and stray_escapes(run.seen) == 0,
                  f"{charmap}: a loaded name's ESC [2J and OSC 52 show in caret notation, "
                  f"no ESC of theirs reaches the terminal ({stray_escapes(run.seen)})")
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
