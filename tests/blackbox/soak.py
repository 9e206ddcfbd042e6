#!/usr/bin/env python3
"""A long game must end cleanly and use no more memory than a short one.

Usage: soak.py MARUTEBO [--exit-only]

Each month loads a save with ample funds, lets the month pass and answers the pause; the
input then ends. Both games must exit with status 0, and the long game's peak resident
memory must stay within 10% (plus 256 KiB of page-level noise) of the short game's.
With --exit-only (a sanitized build, whose allocator holds freed memory back on purpose)
only the long game is played and only its exit status counts.
"""
import os
import subprocess
import sys
import tempfile

SAVE = b"SOAK\r\n2000000000\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n"


def peak_kib(game, folder, months):
    script = os.path.join(folder, f"{months}.txt")
    with open(script, "wb") as typed:
        typed.write(b"1\nSOAK\n" + b"9 soak.sav\n10\nx\n" * months)
    # GNU time measures from its own small fork; a child forked from Python would count
    # Python's memory as its own peak.
    report = os.path.join(folder, "peak.txt")
    with open(script, "rb") as typed:
        run = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M", game], stdin=typed,
                             stdout=subprocess.DEVNULL, cwd=folder)
    if run.returncode != 0:
        sys.exit(f"the {months}-month game ended with status {run.returncode}")
    return int(open(report).read().split()[-1])


def main():
    game = os.path.abspath(sys.argv[1])
    if not os.access("/usr/bin/time", os.X_OK):
        print("skipped: /usr/bin/time is not installed (make test installs it)")
        return 77
    short, long = 1000, 100000
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "soak.sav"), "wb") as save:
            save.write(SAVE)
        if "--exit-only" in sys.argv:
            peak_kib(game, folder, long)
            print(f"{long} months ended with status 0")
            return 0
        short_kib = peak_kib(game, folder, short)
        long_kib = peak_kib(game, folder, long)
    print(f"peak resident memory: {short} months {short_kib} KiB, {long} months {long_kib} KiB")
    return 0 if long_kib <= short_kib * 1.10 + 256 else 1


if __name__ == "__main__":
    sys.exit(main())
