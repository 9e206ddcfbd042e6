"""What an installed marutebo holds, however it was installed: the front end as games/marutebo,
the one command on PATH, which plays and names the changelog's version; the CP932 game as a
private program (lib/games/marutebo/marutebo); the manual pages in English and Japanese, which
format without a warning and which man, whatis and apropos find; a desktop entry and AppStream
metadata that their validators pass; and the documents the way of installing names."""
import glob
import gzip
import os
import pathlib
import re
import subprocess
import tempfile
from xml.etree import ElementTree

from checks import check

GOODBYE = "マルテボVer1.3.1\n\n" + "-" * 38 + "\nゲームを始めますか?(y→1/n→2)\nでは終了します。\n"
SOURCE = pathlib.Path(__file__).resolve().parents[2]
# The programs check_installed runs.
INSTALLED_CHECKED_WITH = ("groff", "man", "desktop-file-validate", "appstreamcli")


def changelog_version():
    """The version of debian/changelog's newest entry, which the build gives the programs, as
    scripts/version reads it for every reader."""
    return subprocess.run([SOURCE / "scripts/version"], capture_output=True, text=True,
                          check=True).stdout.strip()


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def check_pages(prefix, how, suffix):
    manpath = os.path.join(prefix, "share/man")
    for page, options in ((f"man6/marutebo.6{suffix}", []), (f"ja/man6/marutebo.6{suffix}", ["-k"])):
        path = os.path.join(manpath, page)
        source = (gzip.open if suffix == ".gz" else open)(path, "rb").read()
        groff = subprocess.run(["groff", *options, "-man", "-Tutf8", "-ww", "-z"], input=source,
                               capture_output=True)
        check(groff.returncode == 0 and groff.stderr == b"",
              f"{how}: {page} formats with groff -ww without a warning {groff.stderr!r}")
        check(f'"marutebo {changelog_version()}"'.encode() in source,
              f"{how}: {page} names the changelog's version")
    plain = dict(os.environ, MANPATH=manpath, MANWIDTH="80", MAN_KEEP_FORMATTING="0",
                 LANG="C", LC_ALL="C", MANOPT="")
    english = run(["man", "6", "marutebo"], env=plain)
    check(english.returncode == 0 and english.stderr == ""
          and "shop management game" in english.stdout,
          f"{how}: LANG=C man 6 marutebo shows the English page, no warning {english.stderr!r}")
    text = re.sub(".\b", "", english.stdout)  # bold and underline as overstrikes
    check("LINE EDITING" in text and "/usr/lib/games/marutebo/marutebo" in text,
          f"{how}: the page tells the editing keys and where the CP932 game is")
    japanese = run(["man", "-L", "ja_JP.UTF-8", "6", "marutebo"],
                   env=dict(plain, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    check(japanese.returncode == 0 and "店舗経営ゲーム" in japanese.stdout,
          f"{how}: in Japanese, man 6 marutebo shows the Japanese page {japanese.stderr!r}")
    with tempfile.TemporaryDirectory() as cache:
        index = dict(plain, MANPATH=manpath)
        run(["mandb", "--quiet", "--create", "--user-db", manpath], env=dict(index, HOME=cache))
        whatis = run(["whatis", "-M", manpath, "marutebo"], env=dict(index, HOME=cache))
        apropos = run(["apropos", "-M", manpath, "management"], env=dict(index, HOME=cache))
    check("marutebo (6)" in whatis.stdout and "shop management game" in whatis.stdout,
          f"{how}: whatis marutebo finds the page: {whatis.stdout!r}")
    check("marutebo (6)" in apropos.stdout,
          f"{how}: apropos management finds the page: {apropos.stdout!r}")


def check_installed(prefix, how, pages_suffix, documents):
    """prefix: the installed tree (usr/); pages_suffix: ".gz" or ""; documents: the files of
    share/doc/marutebo, exactly."""
    for name in ("games/marutebo", "lib/games/marutebo/marutebo"):
        check(os.path.isfile(os.path.join(prefix, name)), f"{how}: {name} is installed")
    check(sorted(os.listdir(os.path.join(prefix, "games"))) == ["marutebo"],
          f"{how}: one command on PATH, the game is not: {os.listdir(os.path.join(prefix, 'games'))}")
    shown = sorted(os.listdir(os.path.join(prefix, "share/doc/marutebo")))
    check(shown == sorted(documents), f"{how}: share/doc/marutebo holds {documents}: {shown}")
    command = os.path.join(prefix, "games/marutebo")
    version = run([command, "--version"])
    check(version.returncode == 0
          and version.stdout == f"marutebo {changelog_version()} (terminal front end)\n",
          f"{how}: marutebo --version names the front end and the changelog's version: "
          f"{version.stdout!r}")
    play = subprocess.run([command], input=b"2\n", capture_output=True,
                          env=dict(os.environ, LANG="C.UTF-8"), timeout=30)
    check(play.returncode == 0 and play.stdout.decode("utf-8") == GOODBYE,
          f"{how}: the installed command plays the game in UTF-8")
    game = subprocess.run([os.path.join(prefix, "lib/games/marutebo/marutebo")], input=b"2\n",
                          capture_output=True, timeout=30)
    check(game.returncode == 0 and game.stdout == GOODBYE.encode("cp932"),
          f"{how}: the private game speaks CP932")
    check_pages(prefix, how, pages_suffix)
    check_desktop_entry(prefix, how)


def check_desktop_entry(prefix, how):
    """The desktop entry and the AppStream metadata pass their validators; the metadata names
    the command installed and the changelog's version as its newest release."""
    entry = os.path.join(prefix, "share/applications/marutebo.desktop")
    metadata = glob.glob(os.path.join(prefix, "share/metainfo/*.metainfo.xml"))
    icon = os.path.join(prefix, "share/icons/hicolor/scalable/apps/marutebo.svg")
    check(os.path.isfile(entry) and len(metadata) == 1 and os.path.isfile(icon),
          f"{how}: a desktop entry, its icon and one AppStream metadata file ({metadata})")
    if not os.path.isfile(entry) or len(metadata) != 1:
        return
    desktop = run(["desktop-file-validate", entry])
    check(desktop.returncode == 0 and desktop.stdout == "",
          f"{how}: desktop-file-validate passes the entry {desktop.stdout!r}{desktop.stderr!r}")
    appstream = run(["appstreamcli", "validate", "--no-net", "--pedantic", metadata[0]])
    check(appstream.returncode == 0,
          f"{how}: appstreamcli validate --no-net passes the metadata {appstream.stdout!r}")
    component = ElementTree.parse(metadata[0]).getroot()
    binaries = [each.text for each in component.iter("binary")]
    newest = component.find("releases/release")
    check(all(os.path.isfile(os.path.join(prefix, "games", name)) for name in binaries)
          and binaries and newest is not None
          and newest.get("version") == changelog_version(),
          f"{how}: the metadata provides {binaries}, installed, and its newest release is the "
          f"changelog's version")
    text = pathlib.Path(entry).read_text()
    check("Terminal=true" in text and "Exec=marutebo\n" in text,
          f"{how}: the entry starts marutebo in a terminal")
