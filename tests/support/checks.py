"""The checks of a black-box test script: each prints ok or FAILED and what it checked, and
the script's exit status says whether every one held. A part that cannot run here says so
with skipped(); a script none of whose checks could run exits with 77, ctest's skip code."""

failures = []
skips = []
checked = 0
SKIPPED = 77


def check(condition, what):
    global checked
    checked += 1
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def skipped(what):
    print("skipped: " + what)
    skips.append(what)


def finish():
    """The exit status, after a count of the failures and of the parts skipped."""
    print(f"{len(failures)} failed" + (f", {len(skips)} parts skipped" if skips else ""))
    if failures:
        return 1
    return SKIPPED if checked == 0 and skips else 0
