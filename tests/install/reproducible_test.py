#!/usr/bin/env python3
"""The Windows zip and the web site are the same bytes from every build of the same source.

Usage: reproducible_test.py SOURCE_DIR WINDOWS_BUILD SITE

Builds both again from a clean copy of the source in another folder, a day later by the clock
(libfaketime), as `make windows` and `make web` do (the page's npm packages are the source's own,
as the lock file pinned them), and compares them with the ones given: the zip byte for byte,
the site file by file.
"""
import filecmp
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402
from installed import changelog_version  # noqa: E402
from source_copy import clean_copy  # noqa: E402


def files_of(folder):
    return sorted(str(path.relative_to(folder)) for path in pathlib.Path(folder).rglob("*"))


def main():
    source, windows, site = (os.path.abspath(name) for name in sys.argv[1:4])
    # The zip of this version: a build folder may still hold an older version's.
    zip_name = f"marutebo-{changelog_version()}-win64.zip"
    if libfaketime() is None:
        skipped(MISSING)
        return
    if not os.path.isfile(os.path.join(windows, zip_name)) or not os.path.isdir(site):
        skipped("the zip or the site is not built here: make windows and make web-site build them")
        return
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "built-again-elsewhere")
        clean_copy(source, copy)
        os.symlink(os.path.join(source, "web/node_modules"), os.path.join(copy, "web/node_modules"))
        # A day later by libfaketime preloaded (not the faketime program, whose semaphore a
        # killed run leaves behind to fail the next one of its pid).
        env = dict(os.environ, NODE_PATH="/usr/share/nodejs", **frozen_at("+1d"))
        for step in (["cmake", "--preset", "windows"],
                     ["cmake", "--build", "--preset", "windows", "-j", "2"],
                     ["cmake", "--preset", "web"], ["cmake", "--build", "--preset", "web", "-j", "2"],
                     ["web/build-site", "build-web/game", "build-web/site"]):
            ran = subprocess.run(step, cwd=copy, env=env, capture_output=True,
                                 text=True, timeout=900)
            if ran.returncode != 0:
                check(False, f"{' '.join(step)} builds in the copy: {ran.stdout[-500:]}{ran.stderr[-500:]}")
                return
        again = os.path.join(copy, "build-windows", zip_name)
        check(filecmp.cmp(os.path.join(windows, zip_name), again, shallow=False),
              f"{zip_name} is the same bytes from another folder a day later")
        rebuilt = os.path.join(copy, "build-web/site")
        names = files_of(site)
        check(names == files_of(rebuilt), f"the site holds the same files: {names}")
        differ = [name for name in names if os.path.isfile(os.path.join(site, name))
                  and not filecmp.cmp(os.path.join(site, name), os.path.join(rebuilt, name),
                                      shallow=False)]
        check(names != [] and differ == [],
              f"each of the site's {len(names)} files is the same bytes: {differ} differ")
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
