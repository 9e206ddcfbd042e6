#!/usr/bin/env python3
"""Whatever the compiler, the game speaks CP932 or is not built at all.

Usage: compiler_test.py SOURCE_DIR MARUTEBO

- The built game's banner is exactly the CP932 bytes of the banner.
- A compiler that keeps literals in UTF-8 (clang) stops at configure time, saying why and what
  to use.
- CMAKE_CXX_STANDARD set by the user is used: a C++23 build writes the same banner.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, finish  # noqa: E402

BANNER = "マルテボVer1.3.1\n".encode("cp932")


def banner_of(game):
    played = subprocess.run([game], input=b"2\n", capture_output=True, timeout=30)
    return played.stdout.split(b"\n")[0] + b"\n"


def main():
    source, game = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    check(banner_of(game) == BANNER, f"the built game's banner is CP932: {banner_of(game)!r}")
    with tempfile.TemporaryDirectory() as scratch:
        if shutil.which("clang++"):
            clang = subprocess.run(["cmake", "-S", source, "-B", os.path.join(scratch, "clang"),
                                    "-DMARUTEBO_TESTS=OFF"], capture_output=True, text=True,
                                   env=dict(os.environ, CXX="clang++", CC="clang"))
            said = " ".join(clang.stderr.split())
            check(clang.returncode != 0 and "cannot write the game's dialogue in CP932" in said
                  and "CXX=g++" in said, f"clang stops at configure time, saying why: {said!r}")
        else:
            check(False, "clang++ is installed (install-deps fuzz brings it)")
        newer = os.path.join(scratch, "c++23")
        configured = subprocess.run(["cmake", "-S", source, "-B", newer, "-DMARUTEBO_TESTS=OFF",
                                     "-DCMAKE_CXX_STANDARD=23"], capture_output=True, text=True)
        built = subprocess.run(["cmake", "--build", newer, "-j", "2", "--target", "marutebo"],
                               capture_output=True, text=True)
        flags = open(os.path.join(newer, "CMakeFiles/marutebo.dir/flags.make")).read()
        check(configured.returncode == 0 and built.returncode == 0 and "-std=c++23" in flags
              and banner_of(os.path.join(newer, "marutebo")) == BANNER,
              "CMAKE_CXX_STANDARD=23 builds with -std=c++23 and writes CP932")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
