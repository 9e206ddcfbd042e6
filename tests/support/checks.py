"""The checks of a black-box test script: each prints ok or FAILED and what it checked, and
the script's exit status says whether every one held."""

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def finish():
    """The exit status, after a count of the failures."""
    print(f"{len(failures)} failed")
    return 1 if failures else 0
