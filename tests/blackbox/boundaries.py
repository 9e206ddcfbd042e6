#!/usr/bin/env python3
"""Hostile and careless input at every boundary of the real executable.

Usage: boundaries.py MARUTEBO [--exit-only]

Each case starts the game with odd standard streams, endless or huge input, or save and load
names that point at things that are not save files. Every case must end within its time
limit with the right exit status and lines, leave the files it touched as they were and no
temporary file behind, and keep its peak resident memory within a small multiple of a plain
game's. With --exit-only (a sanitized build, whose allocator holds freed memory back on
purpose) the memory bound is not checked.

A signal that arrives while a save is being written is held until the file is in place:
strace stretches the save's fsync to make room for the signal.
"""
import os
import pathlib
import pty
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, missing, run_as_test  # noqa: E402

BANNER = "マルテボVer1.3.1\n\n--------------------------------------\nゲームを始めますか?(y→1/n→2)\n"
NOT_SAVED = "セーブ中\nセーブできませんでした!!\n"
NOT_LOADED = "ロード中\nロードできませんでした!!\n"
SAVED = "セーブ中\nセーブ完了\n"
KEEP = b"keep me\r\n"



def run_game(game, folder, stdin, stdout, before=None, closing="", timeout=20):
    """Runs the game under GNU time, with the shell redirection `closing` applied to it
    alone; gives its exit status, peak KiB and seconds taken."""
    report = os.path.join(folder, ".peak")
    started = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-o", report, "-f", "%M",
                                "sh", "-c", f'exec "$0" {closing}', game], stdin=stdin,
                               stdout=stdout, stderr=subprocess.PIPE, cwd=folder,
                               preexec_fn=before, start_new_session=True)
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return "timed out", 0, timeout, b""
    seconds = time.monotonic() - started
    lines = open(report).read().split()
    os.unlink(report)
    return process.returncode, int(lines[-1]), seconds, err


def play(game, folder, typed, **kw):
    """Plays typed bytes; gives status, output text, peak KiB, seconds."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as inp:
        inp.write(typed)
        inp.seek(0)
        status, peak, seconds, _ = run_game(game, folder, inp, out, **kw)
        out.seek(0)
        return status, out.read().decode("cp932", "replace"), peak, seconds


def streams_cases(game, folder):
    """Standard input that cannot be read, standard output that cannot be written."""
    directory = os.open(folder, os.O_RDONLY)
    with tempfile.TemporaryFile() as out:
        status, _, seconds, err = run_game(game, folder, directory, out)
        out.seek(0)
        check(status == 0 and out.read().decode("cp932") == BANNER and err == b"",
              f"standard input a folder: the banner, then status 0 ({status}, {err!r})")
    os.close(directory)

    with tempfile.TemporaryFile() as out:
        status, _, _, err = run_game(game, folder, None, out, closing="<&-")
        out.seek(0)
        check(status == 0 and out.read().decode("cp932") == BANNER,
              f"standard input closed: the banner, then status 0 ({status}, {err!r})")

    # A terminal that hangs up while the game waits, with SIGHUP ignored: reads fail (EIO).
    master, slave = pty.openpty()
    process = subprocess.Popen([game], stdin=slave, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, cwd=folder, start_new_session=True,
                               preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    os.close(slave)
    time.sleep(0.3)
    os.close(master)
    try:
        status = process.wait(timeout=10)
        err = process.stderr.read()
    except subprocess.TimeoutExpired:
        process.kill()
        status, err = "hung", b""
    check(status == 0 and err == b"", f"a terminal hung up: status 0 ({status}, {err!r})")

    zero = open("/dev/zero", "rb")
    endless = "endless input"
    with open("/dev/full", "wb") as full:
        status, _, seconds, err = run_game(game, folder, zero, full)
        check(status == 1 and seconds < 5, f"output to /dev/full, {endless}: status 1 at once "
              f"({status}, {seconds:.1f} s)")
    zero.seek(0)
    status, _, seconds, _ = run_game(game, folder, zero, None, closing=">&-")
    check(status == 1 and seconds < 5, f"standard output closed, {endless}: status 1 ({status})")
    reader, writer = os.pipe()
    os.close(reader)
    zero.seek(0)
    status, _, seconds, _ = run_game(
        game, folder, zero, writer,
        before=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
    os.close(writer)
    zero.close()
    check(status == 1 and seconds < 5,
          f"a reader gone with SIGPIPE ignored, {endless}: status 1 ({status})")


def input_cases(game, folder, plain_kib, bound):
    """Huge words: the store name is cut, file names are refused."""
    typed = b"1\n" + b"A" * (64 << 20) + b" 0\n"
    status, output, peak, seconds = play(game, folder, typed)
    check(status == 0 and "A" * 65536 + "店舗この名前ではじめます。" in output
          and "A" * 65537 not in output and bound(peak),
          f"a 64 MiB store name keeps 65536 bytes ({status}, {peak} KiB, {seconds:.1f} s)")

    keep = os.path.join(folder, "keep")
    with open(keep, "wb") as file:
        file.write(KEEP)
    status, output, peak, _ = play(game, folder, b"1\nOTHER\n8\nkeep\0new.sav\n0\n")
    check(status == 0 and output.endswith(NOT_SAVED + menu_text())
          and open(keep, "rb").read() == KEEP,
          "a file name with a NUL byte is refused and saves over nothing")
    long_name = b"x" * (8 << 20)
    status, output, peak, _ = play(game, folder, b"1\nABC\n8 " + long_name + b"\n9 "
                                   + long_name + b"\n0\n")
    check(status == 0 and NOT_SAVED in output and NOT_LOADED in output and bound(peak),
          f"an 8 MiB file name is refused for saving and loading ({peak} KiB)")


def menu_text():
    return ("何をしますか？\n(終わる→0 社員を集める→1 商品仕入れ→2 店を作る→3)\n"
            "(借金する→4 借金返済→5 株購入→6 株売る→7 セーブ→8)\n(ロード→9 何もしない→10)\n")


def load_cases(game, folder, bound):
    """Names that are not save files: each is refused at once, within bounded memory."""
    fifo = os.path.join(folder, "fifo.sav")
    os.mkfifo(fifo)
    sparse = os.path.join(folder, "gigabyte.sav")
    with open(sparse, "wb") as file:
        file.truncate(1 << 30)  # 1 GiB of NUL bytes and no line feed
    huge_name = os.path.join(folder, "huge-name.sav")
    with open(huge_name, "wb") as file:
        file.write(b"N" * (200 << 20) + b"\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n")
    for name in ["/dev/zero", "/dev/urandom", "/proc/self/status", "fifo.sav", "gigabyte.sav",
                 "huge-name.sav", "."]:
        status, output, peak, seconds = play(game, folder,
                                             b"1\nABC\n9 " + name.encode() + b"\n0\n")
        check(status == 0 and output.endswith(NOT_LOADED + menu_text()) and seconds < 5
              and bound(peak), f"loading {name} is refused ({peak} KiB, {seconds:.2f} s)")
    os.unlink(huge_name)
    os.unlink(sparse)
    os.unlink(fifo)


def open_in_folder(pid, folder):
    """The files in folder that the process holds open."""
    held = []
    fd_folder = f"/proc/{pid}/fd"
    try:
        for fd in os.listdir(fd_folder):
            target = os.readlink(os.path.join(fd_folder, fd))
            if target.startswith(folder + "/"):
                held.append(target[len(folder) + 1:])
    except OSError:
        pass  # the process ended meanwhile
    return held


def signal_cases(game, folder):
    """SIGINT, SIGTERM, SIGHUP or SIGQUIT during a save: the save lands, no temporary file."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        target = os.path.join(folder, "signal.sav")
        with open(target, "wb") as file:
            file.write(KEEP)
        process = subprocess.Popen(
            ["strace", "-f", "-o", "/dev/null", "-e", "trace=fsync",
             "-e", "inject=fsync:delay_enter=1500000:when=1", game],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            cwd=folder)
        process.stdin.write("1\nSIG\n8 signal.sav\n".encode("cp932"))
        process.stdin.flush()
        # The new content is in a file of the game's while fsync is held up: an unnamed one
        # (shown as "#inode (deleted)") where the system has them, a named one elsewhere. The
        # game opens the old file too, just before, to find what it replaces: a signal then
        # ends the game at once, before the save, so that file is not the one waited for.
        temporary, game_pid = [], None
        for _ in range(100):
            time.sleep(0.02)
            children = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True,
                                      text=True).stdout.split()
            game_pid = int(children[0]) if children else None
            held = open_in_folder(game_pid, folder) if game_pid else []
            temporary = [name for name in held if name != os.path.basename(target)]
            if temporary:
                break
        os.kill(game_pid, number)
        process.stdin.close()
        process.wait(timeout=20)
        left = [n for n in os.listdir(folder) if n.startswith(".marutebo-save-")]
        saved = open(target, "rb").read()
        check(temporary != [] and left == [] and saved.startswith(b"SIG\r\n1000\r\n")
              and process.returncode == -number,
              f"{signal.Signals(number).name} during a save: it lands whole, no temporary file "
              f"and the signal ends it (seen {temporary}, left {left}, {process.returncode})")
        os.unlink(target)


def main():
    game = os.path.abspath(sys.argv[1])
    if missing("/usr/bin/time"):
        return
    exit_only = "--exit-only" in sys.argv
    with tempfile.TemporaryDirectory() as folder:
        _, _, plain_kib, _ = play(game, folder, b"1\nABC\n0\n")
        # A 64 KiB name is copied a few times on its way through a load: a few MiB at most.

        def bound(peak):
            return exit_only or peak <= 2 * plain_kib + 2048
        print(f"a plain game's peak: {plain_kib} KiB")
        streams_cases(game, folder)
        input_cases(game, folder, plain_kib, bound)
        load_cases(game, folder, bound)
        signal_cases(game, folder)
        left = sorted(n for n in os.listdir(folder) if n != "keep")
        check(left == [], f"nothing else is left in the folder: {left}")
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
