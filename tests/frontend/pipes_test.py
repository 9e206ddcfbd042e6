#!/usr/bin/env python3
"""The front end as a filter and as a command: options, a missing game, signals, lots of
input and output at once, and characters CP932 lacks.

Usage: pipes_test.py FRONT_END [--sanitized]
(The whole-game transcripts through the front end are run by run_transcript.py --through.)
"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, missing, run_as_test, skipped  # noqa: E402
from installed import changelog_version  # noqa: E402
from locales import japanese_locales  # noqa: E402

UTF8 = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
# Under strace a sanitized build's leak check cannot run (it needs ptrace itself) and fails
# the exit: leaks are looked for in every other run.
TRACED = dict(UTF8, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                        "detect_leaks=0"])))


def run(command, typed=b"", env=UTF8, timeout=30, cwd=None):
    return subprocess.run(command, input=typed, capture_output=True, env=env, timeout=timeout,
                          cwd=cwd)


# Six characters that the C library's EUC-JP maps to other Unicode characters than CP932 does
# (〜 − ‖ ¢ £ ¬), and ＼: in EUC-JP, and as the game gets them in CP932.
SEVEN_EUC_JP = b"\xa1\xc1\xa1\xdd\xa1\xc2\xa1\xf1\xa1\xf2\xa2\xcc\xa1\xc0"
SEVEN_CP932 = b"\x81\x60\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x5f"


def euc_jp_as_typed(play, env):
    """Typed on an EUC-JP terminal, they come back byte for byte, and the save holds CP932's."""
    with tempfile.TemporaryDirectory() as folder:
        ran = run([play], b"1\n" + SEVEN_EUC_JP + b"\n8 seven.sav\n0\n", env=env, cwd=folder)
        saved = open(os.path.join(folder, "seven.sav"), "rb").read().split(b"\r\n")[0]
        check(ran.returncode == 0 and ran.stderr == b""
              and SEVEN_EUC_JP + "店舗この名前ではじめます。".encode("euc-jp") in ran.stdout
              and saved == SEVEN_CP932,
              f"EUC-JP: 〜−‖¢£¬＼ come back as typed and are CP932's in the save ({saved!r})")


HIDE_PROC = 'mount -t tmpfs none /proc && cd "$1" && shift && exec "$@"'


def game_by_absolute_path_only(play):
    """Where /proc cannot tell the front end where it is, it finds the game by an absolute
    path or not at all: a program named marutebo in the current folder never runs, and a front
    end named marutebo there does not start itself over and over."""
    if os.geteuid() != 0:
        skipped("hiding /proc needs root, for a mount namespace")
        return
    if "--sanitized" in sys.argv:
        skipped("the sanitizers' runtime cannot start without /proc")
        return
    if missing("unshare", "mount"):
        return
    # In a chroot, / is no mount point, and no mount namespace can be made of it.
    made = run(["unshare", "-m", "true"])
    if made.returncode != 0:
        skipped(f"hiding /proc needs a mount namespace, which cannot be made here: "
                f"{made.stderr.decode(errors='replace').strip()}")
        return
    with tempfile.TemporaryDirectory() as folder:
        planted = os.path.join(folder, "marutebo")
        marker = os.path.join(folder, "planted-ran")
        pathlib.Path(planted).write_text(f"#!/bin/sh\ntouch {marker}\n")
        os.chmod(planted, 0o755)
        copy = os.path.join(folder, "front-end")
        shutil.copy(play, copy)
        cases = (
            ("its absolute path", [play], True),
            ("a bare name found on PATH", ["env", f"PATH={os.path.dirname(play)}:/usr/bin:/bin",
                                           os.path.basename(play)], False),
            ("a relative path", ["./front-end"], False),
        )
        for how, command, finds in cases:
            ran = run(["unshare", "-m", "sh", "-c", HIDE_PROC, "sh", folder, *command], b"2\n")
            found = ran.returncode == 0 and "では終了します。" in ran.stdout.decode()
            not_found = ran.returncode == 127 and ran.stderr.decode() == (
                "marutebo: ゲーム本体が見つかりません (the game program is not installed)\n")
            check(not os.path.exists(marker) and (found if finds else found or not_found),
                  f"/proc hidden, the front end run by {how}: the planted marutebo does not run "
                  f"({ran.returncode}, {ran.stderr.decode(errors='replace')[:100]!r})")
        os.unlink(planted)
        shutil.copy(play, planted)
        ran = run(["unshare", "-m", "sh", "-c", HIDE_PROC, "sh", folder, "./marutebo"], b"2\n",
                  timeout=10)
        check(ran.returncode in (0, 127) and ran.stderr.count(b"\n") <= 1,
              f"/proc hidden, a front end named marutebo in the current folder does not start "
              f"itself ({ran.returncode}, {ran.stderr.decode(errors='replace')[:100]!r})")


def main():
    play = os.path.abspath(sys.argv[1])
    game_by_absolute_path_only(play)

    ran = run([play, "--help"])
    check(ran.returncode == 0 and "Usage: marutebo" in ran.stdout.decode()
          and "使い方" in ran.stdout.decode() and ran.stderr == b"", "--help: usage, status 0")
    told = ran.stdout.decode()
    check(run([play, "-h"]).stdout.decode() == told, "-h is --help")
    check(all(words in told for words in ("man marutebo", "Ctrl-D", "Ctrl-C", "0 to a count or an amount cancels")),
          "--help names the manual, Ctrl-D, Ctrl-C and that 0 cancels")
    ran = run([play, "--version"])
    check(ran.returncode == 0
          and ran.stdout == f"marutebo {changelog_version()} (terminal front end)\n".encode(),
          "--version names the changelog's version")
    for wrong, named in ((["-x"], "-x"), (["--help", "extra"], "extra"),
                         (["game.sav"], "game.sav")):
        ran = run([play, *wrong])
        check(ran.returncode == 2 and ran.stdout == b"" and b"Usage:" in ran.stderr
              and ran.stderr.decode().startswith(f"marutebo: {named}: "),
              f"{wrong}: {named} named, usage on standard error, status 2")

    ran = run([play], "1\nA😀B\n0\n".encode())
    check(ran.returncode == 0 and "A?B店舗この名前ではじめます。" in ran.stdout.decode()
          and ran.stderr.decode() == "marutebo: 「😀」(U+1F600) は CP932 にないため ? "
          "として送りました (not in CP932; sent as ?)\n",
          f"an emoji becomes ? with a notice ({ran.stderr.decode()!r})")

    with tempfile.TemporaryDirectory() as folder:
        # No state folder to keep the journal in (here a file stands in its place): one line
        # says so before the game, which plays.
        not_a_folder = os.path.join(folder, "state")
        open(not_a_folder, "w").close()
        ran = run([play], b"2\n", env=dict(UTF8, XDG_STATE_HOME=not_a_folder))
        said = ran.stderr.decode().splitlines()
        check(ran.returncode == 0 and "では終了します。" in ran.stdout.decode() and len(said) == 1 and
              said[0].startswith(f"marutebo: {not_a_folder}/marutebo: ") and
              said[0].endswith("このゲームは記録されません (this game is not recorded)"),
              f"a game that cannot be recorded says so in one line, and plays {said!r}")

    with tempfile.TemporaryDirectory() as folder:
        lonely = os.path.join(folder, "marutebo-play")
        shutil.copy(play, lonely)
        ran = run([lonely], b"1\n")
        check(ran.returncode == 127 and b"marutebo" in ran.stderr,
              f"no game beside it: status 127 and a message ({ran.returncode}, {ran.stderr!r})")
        link = os.path.join(folder, "linked-play")
        os.symlink(play, link)
        ran = run([link], b"2\n")
        check(ran.returncode == 0 and "では終了します。" in ran.stdout.decode(),
              "a symbolic link to the front end finds the game")

    # The game writes ロード中 (セーブ中), its reason line on standard error, then that it
    # could not: through the front end (2>&1 |) the reason comes between them. strace holds the
    # front end after each poll, so that the game has written all three before the front end
    # reads any: the order is then the front end's own doing, every run (the front end of old
    # showed the reason first, and later after both lines now and then).
    if shutil.which("strace") is None:
        skipped("strace is not installed (make test installs it): the reason line's order needs it, to hold the front end")
    else:
        with tempfile.TemporaryDirectory() as folder:
            for typed, working, reason, failed in (
                    ("9\nnosuch.sav\n", "ロード中", "marutebo: nosuch.sav: No such file or directory",
                     "ロードできませんでした!!"),
                    ("8\nnone/x.sav\n", "セーブ中", "marutebo: none/x.sav: No such file or directory",
                     "セーブできませんでした!!")):
                ran = subprocess.run(["strace", "-o", os.devnull, "-e", "inject=poll:delay_exit=200000",
                                      play], input=f"1\nabc\n{typed}0\n".encode(),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=TRACED,
                                     cwd=folder, timeout=60)
                shown = ran.stdout.decode()
                check(ran.returncode == 0
                      and 0 <= shown.find(working) < shown.find(reason) < shown.find(failed),
                      f"through pipes the reason line comes between {working} and {failed}, "
                      f"with the game ahead of the front end "
                      f"({shown[shown.find(working) - 10:][:120]!r})")

    # Much typed ahead and much written back at once: no deadlock, everything arrives.
    months = 20000
    started = time.monotonic()
    ran = run([play], b"1\nABC\n" + b"9 /nonexistent.sav\n" * months + b"0\n", timeout=60)
    shown = ran.stdout.decode()
    check(ran.returncode == 0 and shown.count("ロードできませんでした!!") == months,
          f"{months} refused loads typed at once all come back "
          f"({time.monotonic() - started:.1f} s)")

    # The game killed by a signal: the front end ends by the same one.
    for number in (signal.SIGTERM, signal.SIGHUP):
        process = subprocess.Popen([play], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=UTF8)
        process.stdin.write(b"1\n")
        process.stdin.flush()
        process.stdout.read1(4096)  # the game is up and waiting
        time.sleep(0.2)
        process.send_signal(number)
        status = process.wait(timeout=10)
        check(status == -number, f"{signal.Signals(number).name} ends it by that signal ({status})")

    # The game crashing (SIGABRT): the front end says so in one line and exits with 134 as a
    # shell would show it, exiting rather than dying by the signal itself, so no core of the
    # front end is dumped however the core limit stands.
    process = subprocess.Popen([play], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=UTF8)
    process.stdin.write(b"1\n")
    process.stdin.flush()
    process.stdout.read1(4096)
    game = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True).stdout.split()
    for pid in game:
        os.kill(int(pid), signal.SIGABRT)
    _, errors = process.communicate(timeout=10)
    check(len(game) == 1 and process.returncode == 134
          and errors.decode() == "marutebo: ゲームはシグナル SIGABRT で終わりました "
                                 "(the game ended by SIGABRT)\n",
          f"the game crashing: one line, and status 134 by exit ({process.returncode}, {errors!r})")

    # Started with a standard stream closed (<&-, >&-, 2>&-), the front end or the game beside
    # it: no file of theirs takes its number. No input is the end of input; output that cannot
    # be written ends it with 1.
    game = os.path.join(os.path.dirname(play), "marutebo")
    for program, closed, typed, status in (
            (program, closed, typed, status) for program in (play, game)
            for closed, typed, status in ((0, None, 0), (1, b"1\nABC\n0\n", 1),
                                          (2, b"1\nABC\n0\n", 0))):
        started = time.monotonic()
        process = subprocess.Popen([program], stdin=subprocess.PIPE if typed else None,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=UTF8,
                                   preexec_fn=lambda: os.close(closed))
        try:
            out, errors = process.communicate(typed, timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            out, errors = process.communicate()
        seconds = time.monotonic() - started
        check(process.returncode == status and seconds < 1 and errors == b""
              and (closed == 1 or "ゲームを始めますか".encode("cp932" if program == game else "utf-8") in out),
              f"{os.path.basename(program)} started with fd {closed} closed: status "
              f"{process.returncode} in {seconds:.2f} s ({errors!r})")

    # The game gathering its lines, as the front end asks it to: the same bytes as alone; a
    # reason line still between the lines written before and after it (2>&1); output that
    # cannot be written (/dev/full) still ends it with 1.
    typed = b"1\nabc\n9\nnosuch.sav\n10\nx\n0\n"
    with tempfile.TemporaryDirectory() as folder:
        alone, gathered = (subprocess.run([game, *arguments], input=typed, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, env=UTF8, cwd=folder, timeout=10)
                           for arguments in ([], ["--gather-output"]))
    shown = gathered.stdout
    order = [shown.find(text) for text in ("ロード中".encode("cp932"), b"marutebo: nosuch.sav: ",
                                            "ロードできませんでした!!".encode("cp932"))]
    check(alone.returncode == gathered.returncode == 0 and gathered.stdout == alone.stdout
          and 0 <= order[0] < order[1] < order[2],
          f"gathered, the game writes the same bytes, its reason line in its place {order}")
    with open("/dev/full", "wb") as full:
        ran = subprocess.run([game, "--gather-output"], input=typed, stdout=full,
                             stderr=subprocess.PIPE, env=UTF8, timeout=10)
    check(ran.returncode == 1, f"gathered, output that cannot be written ends it with 1 ({ran.returncode})")

    # The reader of its pipe gone (marutebo | head -c 10): it ends by SIGPIPE, as the game and
    # every program in a pipeline does, not with the 1 of output that cannot be written.
    reader, writer = os.pipe()
    os.close(reader)
    ran = subprocess.run([play], input=b"1\nABC\n0\n", stdout=writer, stderr=subprocess.PIPE,
                         env=UTF8, timeout=10)
    os.close(writer)
    check(ran.returncode == -signal.SIGPIPE and ran.stderr == b"",
          f"its reader gone, it ends by SIGPIPE ({ran.returncode}, {ran.stderr!r})")

    # Output that nobody reads blocks the front end's writes: a signal still ends it, and the
    # game first (yes abc | marutebo | sleep 1000).
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        endless = subprocess.Popen(["yes", "abc"], stdout=subprocess.PIPE)
        reader, writer = os.pipe()
        process = subprocess.Popen([play], stdin=endless.stdout, stdout=writer,
                                   stderr=subprocess.DEVNULL, env=UTF8)
        os.close(writer)
        time.sleep(1)  # the pipe to nobody fills up
        process.send_signal(number)
        started = time.monotonic()
        try:
            status = process.wait(timeout=2)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
        seconds = time.monotonic() - started
        game_left = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True).stdout
        endless.kill()
        endless.wait()
        endless.stdout.close()
        os.close(reader)
        check(status == -number and seconds < 2 and game_left == b"",
              f"{signal.Signals(number).name} ends it while its output is blocked "
              f"({status}, {seconds:.2f} s)")

    # --help speaks the locale's character set.
    with tempfile.TemporaryDirectory() as locpath:
        for charmap, codec, locale_env in japanese_locales(locpath):
            ran = run([play, "--help"], env=dict(os.environ, **locale_env))
            check(ran.returncode == 0 and "使い方: marutebo".encode(codec) in ran.stdout,
                  f"--help is written in {charmap}")
            if charmap == "EUC-JP":
                euc_jp_as_typed(play, dict(os.environ, **locale_env))

    # The end of the typed input is the end of the game's input.
    ran = run([play], "1\n丸亀屋\n".encode())
    check(ran.returncode == 0 and ran.stdout.decode().endswith("(ロード→9 何もしない→10)\n"),
          "the end of typed input ends the game quietly")

    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
