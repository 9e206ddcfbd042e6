#!/usr/bin/env python3
"""The README's install routes, typed as it writes them, from a clean copy of the source.

Usage: routes_test.py SOURCE_DIR

As a user (nobody, with a home of its own): `make play`, then `cmake --install build-play
--prefix ~/.local`, then `~/.local/games/marutebo` plays. As root: `make deb` prints the line
that installs the package; that line installs it, `/usr/games/marutebo` plays, the same line
with --reinstall installs it again, and `apt remove marutebo` removes it. A route that cannot
run here (not root, no apt, the package installed by someone already) says that it was
skipped.
"""
import os
import pathlib
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, finish, skipped  # noqa: E402

GOODBYE = "ゲームを始めますか?(y→1/n→2)\nでは終了します。\n"


def clean_copy(source, folder):
    """The files a clone holds, as the work tree has them: nothing built, nothing ignored."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True,
                            check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(os.path.join(source, name)):
            shutil.copy2(os.path.join(source, name), target, follow_symlinks=False)


def shell(command, cwd, user=None, home=None):
    """A command typed at a shell (sh -c), as root or as the user, with no standard input."""
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for inherited in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS", "MAKEOVERRIDES"):  # make test's own
        env.pop(inherited, None)
    if home:
        env["HOME"] = home
    words = ["sh", "-c", command]
    if user:
        words = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                 "--", *words]
    return subprocess.run(words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=900)


def plays(command, cwd, user=None, home=None):
    ran = shell(f"printf '2\\n' | {command}", cwd, user, home)
    return ran.returncode == 0 and ran.stdout.endswith(GOODBYE)


def as_a_user(scratch, source):
    # Root plays the user as nobody; anyone else is a user already.
    user = pwd.getpwnam("nobody") if os.getuid() == 0 else None
    home = os.path.join(scratch, "home")
    tree = os.path.join(scratch, "user-copy")
    os.makedirs(home)
    os.makedirs(tree)
    clean_copy(source, tree)
    for folder in (home, tree) if user else ():
        shell(f"chown -R {user.pw_uid}:{user.pw_gid} {folder}", scratch)
    built = shell("make play", tree, user, home)
    check(built.returncode == 0, f"as a user: make play builds and ends at the end of input "
          f"({built.stdout[-300:]}{built.stderr[-300:]})")
    installed = shell("cmake --install build-play --prefix ~/.local", tree, user, home)
    check(installed.returncode == 0,
          f"as a user: cmake --install build-play --prefix ~/.local after make play "
          f"({installed.stderr[-300:]})")
    check(plays("~/.local/games/marutebo", tree, user, home),
          "as a user: ~/.local/games/marutebo plays")


def as_root(scratch, source):
    if os.getuid() != 0 or shutil.which("apt") is None:
        skipped("the package route needs root and apt")
        return
    if subprocess.run(["dpkg", "-s", "marutebo"], capture_output=True).returncode == 0:
        skipped("marutebo is installed on this machine already; the test leaves it be")
        return
    tree = os.path.join(scratch, "root-copy")
    os.makedirs(tree)
    clean_copy(source, tree)
    made = shell("make deb", tree)
    line = made.stdout.strip().splitlines()[-1].strip() if made.stdout.strip() else ""
    check(made.returncode == 0 and line.startswith("apt install ./build-play/marutebo_"),
          f"as root: make deb ends with the line that installs the package ({line!r})")
    if made.returncode != 0:
        return
    try:
        typed = line.replace("apt install", "apt install -y", 1)
        check(shell(typed, tree).returncode == 0, f"as root: {line} installs it")
        check(plays("/usr/games/marutebo", tree), "as root: /usr/games/marutebo plays")
        again = typed.replace("apt install -y", "apt install -y --reinstall", 1)
        ran = shell(again, tree)
        check(ran.returncode == 0 and "marutebo" in ran.stdout,
              f"as root: the same package installs again with --reinstall ({ran.stderr[-200:]})")
    finally:
        removed = shell("apt remove -y marutebo", tree)
    check(removed.returncode == 0 and not os.path.exists("/usr/games/marutebo"),
          "as root: apt remove marutebo removes it")


def main():
    source = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        os.chmod(scratch, 0o755)  # the user's copy lies below it
        as_a_user(scratch, source)
        as_root(scratch, source)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
