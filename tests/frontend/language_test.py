#!/usr/bin/env python3
"""The game's every line in English on request: the catalog is the game's own dialogue (the
.pot made again is the same, every entry translated, msgfmt --check clean); every line that
the transcripts and a few thousand random scripts make has its English (nothing Japanese is
left but the store's name), one English line for each line of the dialogue; --language both
keeps every Japanese line byte for byte, each followed by its English where that differs; and
the language comes from --language or MARUTEBO_LANGUAGE, an unknown one refused or passed over.

Usage: language_test.py FRONT_END CASES_FOLDER SOURCE_ROOT
"""
import concurrent.futures
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from clock import MISSING, frozen_at, libfaketime  # noqa: E402

CLOCK = "2026-01-01 00:00:00"
JAPANESE = re.compile(r"[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]")
SCRIPTS = 2000


def play(front_end, folder, typed, *arguments, env=None):
    environment = {name: value for name, value in os.environ.items() if name != "MARUTEBO_LANGUAGE"}
    environment.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TZ="UTC", XDG_STATE_HOME=os.path.join(folder, "state"),
                       **(env or {}))
    return subprocess.run([front_end, *arguments], input=typed, capture_output=True, cwd=folder,
                          env=dict(environment, **frozen_at(CLOCK)), timeout=60)


def played(run):
    """The dialogue of a game that ended as a game does: status 0, and on standard error only
    the game's own lines (a save refused). Anything else (the clock's library failing, say) is
    the fault reported, before any line is compared."""
    errors = run.stderr.decode(errors="replace")
    if run.returncode != 0 or any(not line.startswith("marutebo: ") for line in errors.splitlines()):
        raise RuntimeError(f"the front end ended with status {run.returncode}: {errors[-500:]}")
    return run.stdout.decode()


def catalog_is_the_dialogue(root):
    made = subprocess.run([sys.executable, str(root / "scripts" / "make-pot"), "--check"], capture_output=True)
    check(made.returncode == 0, f"po/marutebo.pot is the game's dialogue as scripts/make-pot makes it {made.stderr!r}")
    pot = (root / "po" / "marutebo.pot").read_text(encoding="utf-8")
    english = (root / "po" / "en.po").read_text(encoding="utf-8")
    wanted = re.findall(r'^msgid "(.+)"$', pot, re.M)
    translated = dict(re.findall(r'^msgid "(.+)"\nmsgstr "(.+)"$', english, re.M))
    untranslated = [msgid for msgid in wanted if not translated.get(msgid)]
    check(wanted and not untranslated, f"every literal of the game has its English: {untranslated}")
    checked = subprocess.run(["msgfmt", "--check", "-o", os.devnull, str(root / "po" / "en.po")], capture_output=True)
    check(checked.returncode == 0 and not checked.stderr, f"msgfmt --check po/en.po is clean {checked.stderr!r}")


def english_of(japanese_lines, english_lines, names):
    """The lines of the English that still hold Japanese, once the store's names are taken out."""
    left = []
    for line in english_lines:
        for name in names:
            line = line.replace(name, "")
        if JAPANESE.search(line):
            left.append(line)
    return left


def both_of(japanese, english):
    """What --language both shows: each Japanese line, then its English where that differs."""
    lines = []
    for ja, en in zip(japanese.split("\n"), english.split("\n")):
        lines.append(ja)
        if en != ja:
            lines.append(en)
    return "\n".join(lines)


def transcripts_in_english(front_end, cases):
    for case in sorted(pathlib.Path(cases).iterdir()):
        typed = (case / "input.txt").read_bytes()
        expected = (case / "expected.txt").read_text(encoding="utf-8")
        names = set(re.findall(r"^(.*)店舗この名前ではじめます。$", expected, re.M))
        with tempfile.TemporaryDirectory() as folder:
            english = played(play(front_end, folder, typed, "--language", "en"))
        with tempfile.TemporaryDirectory() as folder:
            both = played(play(front_end, folder, typed, "--language", "both"))
        left = english_of(expected.split("\n"), english.split("\n"), names)
        check(english.count("\n") == expected.count("\n") and not left,
              f"{case.name}: a line of English for each line, none left in Japanese: {left[:3]}")
        check(both == both_of(expected, english),
              f"{case.name}: both keeps every Japanese line, each followed by its English")


ANSWERS_TO = [
    ({"1", "3"}, ["1", "2", "5"]),
    ({"2", "4", "5", "6", "7"}, ["0", "1", "30", "999999", "-5", "x", "2147483647"]),
    ({"8", "9"}, ["s.sav", "missing.sav", "."]),
]


def random_script(seed):
    """A player's answers, the same for the same seed: a name, then 5 to 40 menu choices
    (every action and some wrong ones), each with an amount, a yes or no, or a file name
    where it asks for one, and the month's end answered."""
    chance = random.Random(seed)
    name = chance.choice(["Bob", "A", "shop" * 20, "X1"])
    lines = [chance.choice(["1", "3", "y", "1"]), name]
    choices = chance.choices(["1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "0x", "abc", "-3", "11"],
                             k=chance.randint(5, 40))
    for action in choices:
        lines.append(action)
        lines += [chance.choice(answers) for actions, answers in ANSWERS_TO if action in actions]
        lines.append(chance.choice(["x", "", "1"]))
    lines.append("0")
    return ("\n".join(lines) + "\n").encode()


def random_scripts_in_english(front_end):
    def run(seed):
        with tempfile.TemporaryDirectory() as folder:
            typed = random_script(seed)
            japanese = played(play(front_end, folder, typed))
        with tempfile.TemporaryDirectory() as folder:
            english = played(play(front_end, folder, typed, "--language", "en"))
        # The names typed are ASCII: whatever is Japanese in the English is untranslated.
        left = [line for line in english.split("\n") if JAPANESE.search(line)]
        return seed, japanese.count("\n") == english.count("\n"), left

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(run, range(SCRIPTS)))
    misaligned = [seed for seed, aligned, _ in results if not aligned]
    untranslated = sorted({line for _, _, left in results for line in left})
    check(not misaligned and not untranslated,
          f"{SCRIPTS} random scripts: a line of English for each line {misaligned[:5]}, "
          f"none left in Japanese {untranslated[:5]}")


def language_is_chosen(front_end):
    typed = b"1\nBob\n0\n"
    with tempfile.TemporaryDirectory() as folder:
        japanese = play(front_end, folder, typed).stdout
        option = play(front_end, folder, typed, "--language", "en").stdout
        environment = play(front_end, folder, typed, env={"MARUTEBO_LANGUAGE": "en"}).stdout
        overridden = play(front_end, folder, typed, "--language", "ja", env={"MARUTEBO_LANGUAGE": "en"}).stdout
        unknown = play(front_end, folder, typed, "--language", "fr")
        unknown_environment = play(front_end, folder, typed, env={"MARUTEBO_LANGUAGE": "fr"})
    check(b"Start the game? (yes" in option and option == environment and overridden == japanese,
          "--language en and MARUTEBO_LANGUAGE=en show English; --language ja wins over the environment")
    check(unknown.returncode == 2 and unknown.stdout == b"" and unknown.stderr.count(b"\n") == 1,
          f"--language fr is refused in one line, status 2: {unknown.stderr!r}")
    check(unknown_environment.returncode == 0 and unknown_environment.stdout == japanese and
          unknown_environment.stderr.count(b"\n") == 1,
          "MARUTEBO_LANGUAGE=fr is said in one line and passed over: the game plays in Japanese")


def main():
    front_end, cases, root = (os.path.abspath(path) for path in sys.argv[1:4])
    catalog_is_the_dialogue(pathlib.Path(root))
    if libfaketime() is None:
        skipped(MISSING)
        return
    transcripts_in_english(front_end, cases)
    random_scripts_in_english(front_end)
    language_is_chosen(front_end)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
