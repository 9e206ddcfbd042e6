"""Locales made for a test: localedef writes them into a scratch folder that LOCPATH names,
so the machine's own locales are never touched."""
import os
import subprocess


def make_locale(locpath, language, charmap):
    """Makes language.charmap (ja_JP.EUC-JP) under locpath; gives its name, or None when the
    machine has no locale sources (Debian's locales package) to make it from."""
    name = f"{language}.{charmap}"
    subprocess.run(["localedef", "-i", language, "-f", charmap, "--no-warnings=ascii",
                    os.path.join(locpath, name)], capture_output=True)
    return name if os.path.exists(os.path.join(locpath, name, "LC_CTYPE")) else None
