"""The checks of a black-box test script, reported by unittest.

A script's main runs as one unittest test case (run_as_test); each check in it is a subtest,
so a failed check is reported with what it checked and the rest still run, and a part that
cannot run here is a skipped subtest (skipped). Each check also prints ok or FAILED with what it
checked, so the log shows what ran. The exit status says whether every check held; a script
none of whose checks could run exits with 77, ctest's skip code."""
import os
import shutil
import sys
import unittest

SKIPPED = 77
_running = None  # the test case that runs the script's main
_checked = 0


def check(condition, what):
    global _checked
    _checked += 1
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    with _running.subTest(what):
        _running.assertTrue(condition, what)


def skipped(what):
    print("skipped: " + what, flush=True)
    with _running.subTest(what):
        _running.skipTest(what)


def run_as_test(main):
    """Runs main as a test case: the script's exit status."""
    global _running
    _running = unittest.FunctionTestCase(main, description=sys.argv[0])
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=0).run(_running)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if _checked == 0 and result.skipped else 0


def missing(*tools, brought_by="make test"):
    """True, with the part skipped naming what is missing and what installs it, when any of
    the tools (programs on the PATH, or absolute paths) is not here."""
    absent = [tool for tool in tools
              if not (os.access(tool, os.X_OK) if os.path.isabs(tool) else shutil.which(tool))]
    if absent:
        skipped(f"{', '.join(absent)} {'is' if len(absent) == 1 else 'are'} not installed "
                f"({brought_by} installs {'it' if len(absent) == 1 else 'them'})")
    return bool(absent)
