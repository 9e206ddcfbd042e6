#!/usr/bin/env python3
"""Plays the built game as a player would and compares what it wrote.

Usage: run_transcript.py MARUTEBO CASE_DIR [--through FRONT_END | --regenerate]

CASE_DIR holds:
  input.txt     what the player types, as UTF-8 text (sent to the game in CP932)
  expected.txt  the whole console output, as UTF-8 text
  before/       optional: files laid in the game's working folder before it starts
  after/        optional: files the folder must hold afterwards, as UTF-8 text with CR LF

The game runs in a scratch folder under a clock frozen at 2026-01-01 00:00:00 UTC, its
output decoded with Python's own CP932 codec, independent of the compiler's converter.

Afterwards the folder must hold exactly the before/ and after/ files: a file the game wrote
that the case does not expect fails it.

With --through, the front end runs the game on a UTF-8 locale: the input goes in as UTF-8
and the whole output must be exactly the expected text in UTF-8.

With --regenerate, after a deliberate change to what the game writes: the case's
expected.txt and after/ files are written anew from what the game now writes, and the
difference is shown (review it, then commit it with the change).
"""
import difflib
import filecmp
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from clock import MISSING, frozen_at, libfaketime  # noqa: E402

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


def run_case(case: pathlib.Path, play, through=False, exact_bytes=False) -> bool:
    """Plays one case in a scratch folder laid with its before/ files and checks what it wrote.

    play(typed, folder) runs the game and gives (status, stdout, stderr). The typed input and
    the expected output are UTF-8 when the game runs through the front end, CP932 otherwise.
    Save files are CP932 either way. With exact_bytes the output and the after/ files must be
    exactly the expected text's bytes; otherwise CP932 is decoded with Python's own codec and
    compared as text."""
    encoding = "utf-8" if through else "cp932"
    typed = (case / "input.txt").read_text(encoding="utf-8").encode(encoding)
    expected = (case / "expected.txt").read_text(encoding="utf-8")

    def matches(actual: bytes, wanted: str, what: str, encoding: str) -> bool:
        if exact_bytes:
            if actual == wanted.encode(encoding):
                return True
            compare(actual.decode(encoding, "replace"), wanted, what)  # shows the difference
            return False
        text = decode(actual, what) if encoding == "cp932" else actual.decode(encoding)
        return compare(text, wanted, what)

    with tempfile.TemporaryDirectory() as scratch:
        if (case / "before").is_dir():
            shutil.copytree(case / "before", scratch, dirs_exist_ok=True)
        status, output, errors = play(typed, scratch)
        ok = status == 0
        if not ok:
            print(f"exit status {status}, stderr: {errors!r}")
        ok &= matches(output, expected, "the output", encoding)
        ok &= holds_what_is_expected(case, pathlib.Path(scratch))
        for wanted in sorted((case / "after").glob("*")) if (case / "after").is_dir() else []:
            left = pathlib.Path(scratch) / wanted.name
            if not left.exists():
                print(f"--- {wanted.name} was not written")
                ok = False
                continue
            # Save files are the game's own bytes, CP932, whatever the console.
            ok &= matches(left.read_bytes(),
                          wanted.read_text(encoding="utf-8").replace("\n", "\r\n"), wanted.name,
                          "cp932")
    return ok


def names_in(folder: pathlib.Path) -> set:
    return {path.name for path in folder.iterdir()} if folder.is_dir() else set()


def holds_what_is_expected(case: pathlib.Path, scratch: pathlib.Path) -> bool:
    """The folder holds the before/ files and the after/ files, nothing else: a file the game
    writes is checked only if the case says what it must hold."""
    left, expected = names_in(scratch), names_in(case / "before") | names_in(case / "after")
    if left == expected:
        return True
    print(f"--- the folder holds {sorted(left)}; the case expects {sorted(expected)} "
          f"(each file the game writes needs its after/ file)")
    return False


def regenerate(case: pathlib.Path, play) -> int:
    """Writes the case's expected output and after/ files from what the game writes now, and
    shows the difference from what the case held."""
    typed = (case / "input.txt").read_text(encoding="utf-8").encode("cp932")
    with tempfile.TemporaryDirectory() as scratch:
        if (case / "before").is_dir():
            shutil.copytree(case / "before", scratch, dirs_exist_ok=True)
        status, output, errors = play(typed, scratch)
        if status != 0:
            print(f"exit status {status}, stderr: {errors!r}: nothing written")
            return 1
        written = {"expected.txt": decode(output, "the output")}
        for left in sorted(pathlib.Path(scratch).iterdir()):
            kept = case / "before" / left.name
            if not (kept.is_file() and filecmp.cmp(kept, left, shallow=False)):
                text = decode(left.read_bytes(), left.name).replace("\r\n", "\n")
                written[f"after/{left.name}"] = text
    if (case / "after").is_dir():
        shutil.rmtree(case / "after")
    old = (case / "expected.txt").read_text(encoding="utf-8") if (case / "expected.txt").exists() else ""
    for name, text in written.items():
        (case / name).parent.mkdir(exist_ok=True)
        (case / name).write_text(text, encoding="utf-8", newline="\n")
    sys.stdout.writelines(difflib.unified_diff(old.splitlines(keepends=True),
                                               written["expected.txt"].splitlines(keepends=True),
                                               "expected.txt before", "expected.txt now"))
    print(f"wrote {', '.join(sorted(written))} in {case} (git diff shows every change)")
    return 0


def main() -> int:
    game = pathlib.Path(sys.argv[1]).resolve()
    case = pathlib.Path(sys.argv[2])
    through = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--through" else None
    if libfaketime() is None:
        print("skipped: " + MISSING)
        return 77
    command = [str(pathlib.Path(through).resolve())] if through else [str(game)]
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", **frozen_at(FROZEN_CLOCK))

    def play(typed, folder):
        run = subprocess.run(command, input=typed, capture_output=True, cwd=folder, env=env, timeout=60)
        return run.returncode, run.stdout, run.stderr
    if sys.argv[3:] == ["--regenerate"]:
        return regenerate(case, play)
    return 0 if run_case(case, play, through=bool(through)) else 1


if __name__ == "__main__":
    sys.exit(main())
