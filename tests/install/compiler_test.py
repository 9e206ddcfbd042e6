#!/usr/bin/env python3
"""The dialogue is CP932 whatever the C++20 compiler: converted while compiling, or not built.

Usage: compiler_test.py SOURCE_DIR MARUTEBO CXX

- The built game's banner is exactly the CP932 bytes of the banner, and no compiler option
  for the execution character set was used.
- A literal with a character that CP932 lacks, or one that is not valid UTF-8, does not
  compile, and the compiler's message names the character (or the byte).
- CMAKE_CXX_STANDARD set by the user is used: a C++23 build by the same compiler writes the
  same banner.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test  # noqa: E402

BANNER = "マルテボVer1.3.1\n".encode("cp932")
# Each: a literal, and what the compiler's message must hold (GCC names the code point in
# decimal, Clang as a character literal).
REFUSED = [
    ('"A😀B"_cp932', ("character_not_in_cp932<128512>", "character_not_in_cp932<U'\\U0001f600'>")),
    ('"①②\\u00e9"_cp932', ("character_not_in_cp932<233>", "character_not_in_cp932<U'\\xe9'>",
                            "character_not_in_cp932<U'\\u00e9'>")),
    ('"AB\\xff"_cp932', ("literal_not_valid_utf8_at_byte<3>",)),
]


def refused_literals(source, compiler, scratch):
    for literal, named in REFUSED:
        program = os.path.join(scratch, "refused.cpp")
        with open(program, "w") as file:
            file.write('#include "foundation/cp932.h"\n'
                       f"const char* text() {{ return {literal}; }}\n")
        compiled = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-I",
                                   os.path.join(source, "src"), program],
                                  capture_output=True, text=True)
        check(compiled.returncode != 0 and any(name in compiled.stderr for name in named),
              f"{literal} does not compile, and the message names it "
              f"({[line for line in compiled.stderr.splitlines() if 'cp932<' in line or 'utf8_at' in line][:1]})")


def banner_of(game):
    played = subprocess.run([game], input=b"2\n", capture_output=True, timeout=30)
    return played.stdout.split(b"\n")[0] + b"\n"


def main():
    source, game, compiler = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                              sys.argv[3])
    check(banner_of(game) == BANNER, f"the built game's banner is CP932: {banner_of(game)!r}")
    with tempfile.TemporaryDirectory() as scratch:
        refused_literals(source, compiler, scratch)
        newer = os.path.join(scratch, "c++23")
        configured = subprocess.run(["cmake", "-S", source, "-B", newer, "-DMARUTEBO_TESTS=OFF",
                                     f"-DCMAKE_CXX_COMPILER={compiler}",
                                     "-DCMAKE_CXX_STANDARD=23"], capture_output=True, text=True)
        built = subprocess.run(["cmake", "--build", newer, "-j", "2", "--target", "marutebo"],
                               capture_output=True, text=True)
        flags = open(os.path.join(newer, "src/program/CMakeFiles/marutebo.dir/flags.make")).read()
        standard = any(f"-std=c++{name}" in flags for name in ("23", "2b"))
        check(configured.returncode == 0 and built.returncode == 0 and standard
              and "charset" not in flags
              and banner_of(os.path.join(newer, "marutebo")) == BANNER,
              "CMAKE_CXX_STANDARD=23 builds with -std=c++23 (c++2b before the standard's name)"
              " and writes CP932")
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
