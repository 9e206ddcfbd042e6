#!/usr/bin/env python3
"""The game installs like a game by `cmake --install`, as debian/ installs it too.

Usage: install_test.py BUILD_DIR

The installed tree must hold the front end as games/marutebo, the command players type, and
the CP932 game as a private program (lib/games/marutebo/marutebo, on no PATH), the manual
pages in English and Japanese and, in share/doc/marutebo, the players' README and the licence;
the installed command must be the front end and play. The Debian package is tested by
debian_package_test.py.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import missing, run_as_test  # noqa: E402
from installed import INSTALLED_CHECKED_WITH, check_installed  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    if missing(*INSTALLED_CHECKED_WITH):
        return
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["cmake", "--install", build, "--prefix", scratch], check=True,
                       capture_output=True)
        check_installed(scratch, "cmake --install", "", ["LICENSE", "README"])
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
