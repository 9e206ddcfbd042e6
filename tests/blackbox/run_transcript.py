#!/usr/bin/env python3
"""Plays the built game as a player would and compares what it wrote.

Usage: run_transcript.py MARUTEBO CASE_DIR [--through FRONT_END]

CASE_DIR holds:
  input.txt     what the player types, as UTF-8 text (sent to the game in CP932)
  expected.txt  the whole console output, as UTF-8 text
  before/       optional: files laid in the game's working folder before it starts
  after/        optional: files the folder must hold afterwards, as UTF-8 text with CR LF

The game runs in a scratch folder under a clock frozen at 2026-01-01 00:00:00 UTC, its
output decoded with Python's own CP932 codec, independent of the compiler's converter.

With --through, the front end runs the game on a UTF-8 locale: the input goes in as UTF-8
and the whole output must be exactly the expected text in UTF-8.
"""
import difflib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

FROZEN_CLOCK = "2026-01-01 00:00:00"


def decode(data: bytes, what: str) -> str:
    try:
        return data.decode("cp932")
    except UnicodeDecodeError as error:
        sys.exit(f"{what} is not CP932: {error}")


def compare(actual: str, expected: str, what: str) -> bool:
    if actual == expected:
        return True
    diff = difflib.unified_diff(expected.splitlines(keepends=True),
                                actual.splitlines(keepends=True), "expected", "actual")
    sys.stdout.write(f"--- {what} differs:\n" + "".join(diff) + "\n")
    return False


def main() -> int:
    game = pathlib.Path(sys.argv[1]).resolve()
    case = pathlib.Path(sys.argv[2])
    through = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--through" else None
    typed = (case / "input.txt").read_text(encoding="utf-8")
    typed = typed.encode("utf-8") if through else typed.encode("cp932")
    expected = (case / "expected.txt").read_text(encoding="utf-8")
    command = [str(pathlib.Path(through).resolve())] if through else [str(game)]
    with tempfile.TemporaryDirectory() as scratch:
        if (case / "before").is_dir():
            shutil.copytree(case / "before", scratch, dirs_exist_ok=True)
        # faketime preloads itself ahead of a sanitized build's runtime; that order is fine.
        env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8",
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "verify_asan_link_order=0"))
        run = subprocess.run(["faketime", "-f", FROZEN_CLOCK, *command], input=typed,
                             capture_output=True, cwd=scratch, env=env, timeout=60)
        ok = run.returncode == 0
        if not ok:
            print(f"exit status {run.returncode}, stderr: {run.stderr!r}")
        output = run.stdout.decode("utf-8") if through else decode(run.stdout, "the output")
        ok &= compare(output, expected, "the output")
        for wanted in sorted((case / "after").glob("*")) if (case / "after").is_dir() else []:
            left = pathlib.Path(scratch) / wanted.name
            if not left.exists():
                print(f"--- {wanted.name} was not written")
                ok = False
                continue
            ok &= compare(decode(left.read_bytes(), wanted.name),
                          wanted.read_text(encoding="utf-8").replace("\n", "\r\n"), wanted.name)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
