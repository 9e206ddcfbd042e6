"""Locales made for a test: localedef writes them into a scratch folder that LOCPATH names,
so the machine's own locales are never touched."""
import os
import subprocess

from checks import skipped

# The Japanese character sets a terminal or a system may have besides UTF-8, with Python's
# codec for each.
JAPANESE_SETS = (("EUC-JP", "euc-jp"), ("SHIFT_JIS", "cp932"))


def make_locale(locpath, language, charmap):
    """Makes language.charmap (ja_JP.EUC-JP) under locpath; gives its name, or None when the
    machine has no locale sources (Debian's locales package) to make it from."""
    name = f"{language}.{charmap}"
    subprocess.run(["localedef", "-i", language, "-f", charmap, "--no-warnings=ascii",
                    os.path.join(locpath, name)], capture_output=True)
    return name if os.path.exists(os.path.join(locpath, name, "LC_CTYPE")) else None


def in_locale(locpath, name):
    """The environment that runs a program in a locale made by make_locale. The C library's
    newlocale keeps a copy of LOCPATH it never frees, once per process: with LOCPATH set, a
    sanitized build's leak check would report that and nothing of the program's own, so it
    is off for these runs (every other test of the sanitized build checks for leaks)."""
    return {"LOCPATH": locpath, "LC_ALL": name, "LSAN_OPTIONS": "detect_leaks=0"}


def japanese_locales(locpath):
    """ja_JP in each of JAPANESE_SETS, made under locpath: for each that can be made, its
    charmap, Python's codec for it and the environment that runs a program in it; one that
    cannot be made is reported as skipped."""
    for charmap, codec in JAPANESE_SETS:
        name = make_locale(locpath, "ja_JP", charmap)
        if name is None:
            skipped(f"no ja_JP.{charmap} locale can be made here (make test installs locales)")
            continue
        yield charmap, codec, in_locale(locpath, name)
