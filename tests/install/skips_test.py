#!/usr/bin/env python3
"""A test that cannot run for want of a tool says skipped, naming the tool and what installs
it, and never fails for it.

Usage: skips_test.py SOURCE_DIR MARUTEBO MARUTEBO_PLAY BUILD_DIR [--sanitized]

Each row runs one test script with one tool taken off the PATH (a folder of links to every
other program), or pointed at a program that is not there, and looks for its skipped line
and ctest's skip code (77) where nothing else of the script can run.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test  # noqa: E402


def path_without(tool, folder):
    """A PATH of one folder holding a link to every program on this PATH but tool."""
    for place in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(place):
            continue
        for name in os.listdir(place):
            link = os.path.join(folder, name)
            if name != tool and not os.path.lexists(link):
                os.symlink(os.path.join(place, name), link)
    return folder


def main():
    source, game, play, build = (os.path.abspath(path) for path in sys.argv[1:5])
    tests = pathlib.Path(source) / "tests"
    python = sys.executable
    node = subprocess.run(["sh", "-c", "command -v node"], capture_output=True,
                          text=True).stdout.strip()
    # (the script, the tool taken away or an environment that points at none, what its skip
    # must name, whether the whole script is skipped)
    no_clock = {"LIBFAKETIME": "/nonexistent/libfaketime.so.1"}
    rows = [
        ([python, tests / "frontend/tmux_test.py", play], "tmux", {}, ["tmux"], True),
        ([python, tests / "install/install_test.py", build], "groff", {}, ["groff"], True),
        ([python, tests / "install/debian_package_test.py", source], "lintian", {}, ["lintian"], True),
        ([python, tests / "blackbox/run_transcript.py", game, tests / "blackbox/cases/first_months"],
         None, no_clock, ["libfaketime"], True),
        ([python, tests / "frontend/language_test.py", play, tests / "blackbox/cases", source],
         None, no_clock, ["libfaketime"], False),
        ([python, tests / "frontend/history_test.py", play, tests / "blackbox/cases"],
         None, no_clock, ["libfaketime"], True),
        ([python, tests / "blackbox/save_faults.py", game, *sys.argv[5:6]], "strace", {}, ["strace"], False),
    ]
    board = os.path.join(build, "marutebo-board")
    if os.path.exists(board):
        rows.append(([python, tests / "board/board_test.py", board, play, "postgresql"], None,
                     {"POSTGRESQL_BIN": "/nonexistent"}, ["PostgreSQL"], True))
    if node:
        # Where puppeteer-core is not installed, that is what the page's test says first.
        rows.append(([node, tests / "web/page_test.mjs", os.path.join(source, "build-web/site"),
                      tests / "blackbox/cases", game], None,
                     {"CHROMIUM": "/nonexistent/chromium", "FIREFOX": "/nonexistent/firefox"},
                     ["/nonexistent/chromium", "puppeteer-core"], True))
    for command, tool, environment, names, whole in rows:
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, **environment)
            if tool:
                env["PATH"] = path_without(tool, folder)
            done = subprocess.run([str(part) for part in command], capture_output=True,
                                  text=True, env=env, timeout=300, cwd=folder)
        said = [line for line in done.stdout.splitlines() if line.startswith("skipped: ")]
        # Named, with what installs it (other tools may be missing here too, named beside it).
        named = any(name in line and "installs" in line for line in said for name in names)
        check(named and (done.returncode == 77 if whole else done.returncode == 0),
              f"{pathlib.Path(command[1]).name} without {tool or environment}: status "
              f"{done.returncode}, {said[:2] or done.stdout[-200:] + done.stderr[-200:]}")


if __name__ == "__main__":
    sys.exit(run_as_test(main))
