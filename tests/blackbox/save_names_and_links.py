#!/usr/bin/env python3
"""File names mean what the player typed, and a save cannot be turned against its player.

Usage: save_names_and_links.py MARUTEBO MARUTEBO-PLAY

- A Japanese name typed through the front end is a file that the system lists with those
  characters; in an EUC-JP locale its EUC-JP bytes, in a Shift_JIS one the typed bytes.
- A name that has no form in the locale's set is refused, with the reason on standard error.
- The character set is LC_CTYPE's alone, whatever other categories name; a missing LC_CTYPE
  locale is taken as UTF-8 and said so.
- A link that another user planted in a sticky folder is refused, to nobody and to root, with
  the kernel's protected_symlinks on and off (the game keeps the rule itself), and the linked
  file kept, whether it is the last part of the name or a folder on its way; a link the player
  owns is still followed.
- Root saving or loading through a link that a user made in that user's folder reaches only
  the user's own files: a link to a file or a folder of root's is refused, on both settings.
- Another user flipping the name between a file of theirs and a link to a file of root's,
  as fast as they can, while root saves thousands of times, never turns a save onto the
  linked file (with protected_symlinks off: the game decides on the name it opened once).
- Two games saving one file over and over are never refused for the other's save, and the
  file is always one of the two saves, whole.
- A game killed at a random moment while saving over and over leaves no partial temporary
  file, and the save it leaves is whole.
"""
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from locales import japanese_locales, make_locale  # noqa: E402

NOT_SAVED = "セーブ中\nセーブできませんでした!!\n"
SAVED = "セーブ中\nセーブ完了\n"
NEW_SAVE = "ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n".encode()


def run(command, folder, typed, env=None, user=None):
    """Runs the command on typed bytes; gives status, standard output, standard error."""
    def as_user():
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
    done = subprocess.run(command, input=typed, capture_output=True, cwd=folder, timeout=30,
                          env=dict(os.environ, **(env or {})), preexec_fn=as_user)
    return done.returncode, done.stdout, done.stderr


def locale_cases(game, front_end, folder):
    status, _, err = run([front_end], folder, "1\nJ\n8\n日本.sav\n0\n".encode(),
                         env={"LC_ALL": "C.UTF-8"})
    check(status == 0 and os.listdir(folder) == ["日本.sav"] and err == b"",
          f"日本.sav typed through the front end is listed as typed: {os.listdir(folder)}")
    os.unlink(os.path.join(folder, "日本.sav"))

    locpath = os.path.join(folder, "locales")
    os.mkdir(locpath)
    for charmap, codec, locale_env in japanese_locales(locpath):
        on_disk = "日本.sav".encode(codec)
        saves = os.path.join(folder, "saves")
        os.mkdir(saves)
        status, out, err = run([game], saves, "1\nJ\n8 日本.sav\n9 日本.sav\n0\n".encode("cp932"),
                               env=locale_env)
        check(status == 0 and os.listdir(saves.encode()) == [on_disk] and err == b""
              and "ロード完了!!" in out.decode("cp932"),
              f"in ja_JP.{charmap} the name is written and read as {on_disk!r}: "
              f"{os.listdir(saves.encode())}")
        os.unlink(os.path.join(saves.encode(), on_disk))
        os.rmdir(saves)
    missing_categories(front_end, folder, locpath)
    subprocess.run(["rm", "-rf", locpath], check=True)

    status, out, err = run([game], folder, b"1\nABC\n8 \xa0.sav\n0\n", env={"LC_ALL": "C.UTF-8"})
    check(status == 0 and out.decode("cp932").endswith(NOT_SAVED + MENU) and os.listdir(folder) == []
          and err == b"marutebo: ?.sav: the name is not CP932 text\n",
          f"a name with A0 is refused and says why: {err!r}")


def missing_categories(front_end, folder, locpath):
    """The character set is LC_CTYPE's alone: another category naming a locale that is not
    installed changes nothing, in the front end or in the game; a missing LC_CTYPE locale is
    taken as UTF-8, with one line that says so."""
    name = make_locale(locpath, "ja_JP", "EUC-JP")
    if name is None:
        skipped("no ja_JP.EUC-JP locale can be made here (make test installs locales)")
        return
    clean = {key: value for key, value in os.environ.items()
             if not key.startswith("LC_") and key != "LANG"}
    table = (
        ({"LC_CTYPE": name, "LC_TIME": "xx_XX.UTF-8"}, "euc-jp", b""),
        ({"LC_CTYPE": name, "LC_MESSAGES": "xx_XX.UTF-8"}, "euc-jp", b""),
        ({"LANG": name, "LC_TIME": "xx_XX.UTF-8"}, "euc-jp", b""),
        ({"LC_CTYPE": "xx_XX.EUC-JP"}, "utf-8",
         "marutebo: ロケール xx_XX.EUC-JP がないため UTF-8 とみなします "
         "(locale not installed; taking UTF-8)\n".encode()),
    )
    for environment, codec, said in table:
        saves = os.path.join(folder, "saves")
        os.mkdir(saves)
        env = dict(clean, LOCPATH=locpath, LSAN_OPTIONS="detect_leaks=0", **environment)
        done = subprocess.run([front_end], input="1\nJ\n8\n日本.sav\n0\n".encode(codec),
                              capture_output=True, cwd=saves, env=env, timeout=30)
        on_disk = os.listdir(saves.encode())
        check(done.returncode == 0 and on_disk == ["日本.sav".encode(codec)]
              and "セーブ完了".encode(codec) in done.stdout and done.stderr == said,
              f"{environment}: the set is {codec}, 日本.sav is {on_disk}, said {done.stderr!r}")
        shutil.rmtree(saves)


MENU = ("何をしますか？\n(終わる→0 社員を集める→1 商品仕入れ→2 店を作る→3)\n"
        "(借金する→4 借金返済→5 株購入→6 株売る→7 セーブ→8)\n(ロード→9 何もしない→10)\n")


def set_protected_symlinks(value):
    """Sets the kernel's protected_symlinks where this process may; gives what to put back, or
    None."""
    setting = pathlib.Path("/proc/sys/fs/protected_symlinks")
    try:
        before = setting.read_text().strip()
        setting.write_text(value)
        return before
    except OSError:
        return None


def link_cases(game, folder):
    if os.geteuid() != 0:
        skipped("the planted link needs root, to act as two other users")
        return
    # The game keeps the kernel's rule itself: the same with the kernel's setting on and off.
    for value in ("1", "0"):
        before = set_protected_symlinks(value)
        if before is None:
            skipped(f"protected_symlinks cannot be set to {value} here")
            continue
        try:
            cases = os.path.join(folder, f"protected-{value}")
            os.mkdir(cases)
            os.chmod(cases, 0o755)
            planted_link_cases(game, cases, f"protected_symlinks={value}")
        finally:
            pathlib.Path("/proc/sys/fs/protected_symlinks").write_text(before)


def planted_link_cases(game, folder, setting):
    player, planter = 65534, 1  # nobody plays; daemon plants the link
    # A copy nobody may run, whatever folders the build lies in (a home folder, say).
    shutil.copy(game, os.path.join(folder, "marutebo"))
    game = os.path.join(folder, "marutebo")
    victim = os.path.join(folder, "home")
    os.mkdir(victim)
    precious = os.path.join(victim, "precious.txt")
    pathlib.Path(precious).write_bytes(b"precious\n")
    os.chown(victim, player, player)
    os.chown(precious, player, player)
    shared = os.path.join(folder, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    planted = os.path.join(shared, "save.sav")
    os.symlink(precious, planted)
    os.lchown(planted, planter, planter)
    for who, user in (("nobody", player), ("root", None)):
        status, out, err = run([game], shared, b"1\nABC\n8 save.sav\n0\n", user=user)
        check(status == 0 and out.decode("cp932").endswith(NOT_SAVED + MENU)
              and pathlib.Path(precious).read_bytes() == b"precious\n"
              and err == f"marutebo: save.sav: {os.strerror(13)}\n".encode(),
              f"{setting}: a link planted by another user in a sticky folder is refused to "
              f"{who}: {err!r}")
        status, out, err = run([game], shared, b"1\nABC\n9 save.sav\n0\n", user=user)
        check(status == 0 and "ロード中\nロードできませんでした!!\n" in out.decode("cp932")
              and err == f"marutebo: save.sav: {os.strerror(13)}\n".encode(),
              f"{setting}: nor is it followed to load, for {who}: {err!r}")

    # The same link as a folder on the way: shared/home -> the player's folder.
    os.symlink(victim, os.path.join(shared, "home"))
    os.lchown(os.path.join(shared, "home"), planter, planter)
    for who, user in (("nobody", player), ("root", None)):
        for typed, said in ((b"8 shared/home/precious.txt", NOT_SAVED),
                            (b"9 shared/home/precious.txt", "ロード中\nロードできませんでした!!\n")):
            status, out, err = run([game], folder, b"1\nABC\n" + typed + b"\n0\n", user=user)
            check(status == 0 and said in out.decode("cp932")
                  and pathlib.Path(precious).read_bytes() == b"precious\n"
                  and err == f"marutebo: shared/home/precious.txt: {os.strerror(13)}\n".encode(),
                  f"{setting}: another user's link to a folder, on the way to the name, is "
                  f"refused to {who} ({typed.decode()}): {err!r}")

    own = os.path.join(shared, "mine.sav")
    os.symlink(precious, own)
    os.lchown(own, player, player)
    status, out, err = run([game], shared, b"1\nABC\n8 mine.sav\n0\n", user=player)
    check(status == 0 and SAVED + MENU in out.decode("cp932") and os.path.islink(own)
          and pathlib.Path(precious).read_bytes() == NEW_SAVE
          and sorted(os.listdir(shared)) == ["home", "mine.sav", "save.sav"],
          f"{setting}: a link the player owns is followed and goes on naming the saved file")
    root_through_user_link_cases(game, folder, setting, player)


def root_through_user_link_cases(game, folder, setting, user):
    """A user's links in the user's own folder, which is not sticky (the kernel would follow
    them for root): to root's files they are refused, to the user's own they are followed."""
    secret_folder = os.path.join(folder, "root-only")
    os.mkdir(secret_folder, 0o700)
    secret = os.path.join(secret_folder, "secret")
    pathlib.Path(secret).write_bytes(b"root's own\n")
    home = os.path.join(folder, "user-home")
    os.mkdir(home)
    os.chown(home, user, user)
    links = {"game.sav": secret, "d": secret_folder, "own.sav": os.path.join(home, "own.txt")}
    pathlib.Path(links["own.sav"]).write_bytes(b"the user's\n")
    os.chown(links["own.sav"], user, user)
    for name, target in links.items():
        os.symlink(target, os.path.join(home, name))
        os.lchown(os.path.join(home, name), user, user)
    for typed in (b"8 game.sav", b"8 d/new.sav", b"9 game.sav"):
        status, out, err = run([game], home, b"1\nABC\n" + typed + b"\n0\n")
        name = typed[2:].decode()
        check(status == 0 and "できませんでした!!" in out.decode("cp932")
              and pathlib.Path(secret).read_bytes() == b"root's own\n"
              and sorted(os.listdir(secret_folder)) == ["secret"]
              and err == f"marutebo: {name}: {os.strerror(13)}\n".encode(),
              f"{setting}: root is refused a user's link to root's files ({typed.decode()}): "
              f"{err!r}")
    status, out, err = run([game], home, b"1\nABC\n8 own.sav\n0\n")
    check(status == 0 and SAVED + MENU in out.decode("cp932")
          and pathlib.Path(links["own.sav"]).read_bytes() == NEW_SAVE,
          f"{setting}: root follows a user's link to the user's own file: {err!r}")


def flip_name_forever(shared, victim, user):
    """Another user's loop in a sticky folder: a link to the victim and a file of theirs,
    each renamed in turn to the save's name, so that the name is now a file, now a link.
    Runs in a child process of that user; gives its process number."""
    pid = os.fork()
    if pid != 0:
        return pid
    try:
        os.setgroups([])
        os.setgid(user)
        os.setuid(user)
        os.chdir(shared)
        while True:
            try:
                os.unlink("L")
            except OSError:
                pass
            os.symlink(victim, "L")
            open("R", "w").close()
            for name in ("R", "L"):
                try:
                    os.rename(name, "x.sav")
                except OSError:
                    pass
    finally:
        os._exit(1)


def race_cases(game, folder):
    if os.geteuid() != 0:
        skipped("the flipped name needs root, to act as another user")
        return
    before = set_protected_symlinks("0")
    if before is None:
        skipped("protected_symlinks cannot be set to 0 here")
        return
    try:
        shared = os.path.join(folder, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        victim = os.path.join(folder, "victim.txt")
        pathlib.Path(victim).write_bytes(b"root's own\n")
        saves = 3000
        flipper = flip_name_forever(shared, victim, 1)
        try:
            status, out, _ = run([game], shared, b"1\nABC\n" + b"8 x.sav\n" * saves + b"0\n")
        finally:
            os.kill(flipper, signal.SIGKILL)
            os.waitpid(flipper, 0)
        check(status == 0 and out.decode("cp932").count("セーブ中") == saves
              and pathlib.Path(victim).read_bytes() == b"root's own\n",
              f"{saves} saves while another user flips the name between a file and a link: "
              f"the linked file is untouched ({out.decode('cp932').count('セーブ完了')} saved)")
    finally:
        pathlib.Path("/proc/sys/fs/protected_symlinks").write_text(before)


def concurrent_cases(game, folder):
    saves = 1000
    with tempfile.TemporaryFile() as out_a, tempfile.TemporaryFile() as out_b, \
            tempfile.TemporaryFile() as err_a, tempfile.TemporaryFile() as err_b:
        games = [subprocess.Popen([game], stdin=subprocess.PIPE, stdout=out, stderr=err,
                                  cwd=folder) for out, err in ((out_a, err_a), (out_b, err_b))]
        for process, name in zip(games, (b"ABC", b"XYZ")):
            process.stdin.write(b"1\n" + name + b"\n" + b"8 both.sav\n" * saves + b"0\n")
            process.stdin.close()
        statuses = [process.wait(timeout=60) for process in games]
        said = []
        for out, err in ((out_a, err_a), (out_b, err_b)):
            out.seek(0)
            err.seek(0)
            said.append((out.read().decode("cp932").count("セーブ完了"), err.read()))
    whole = (NEW_SAVE, NEW_SAVE.replace(b"ABC", b"XYZ"))
    check(statuses == [0, 0] and said == [(saves, b""), (saves, b"")]
          and pathlib.Path(folder, "both.sav").read_bytes() in whole
          and os.listdir(folder) == ["both.sav"],
          f"two games saving one file {saves} times each: every save made "
          f"({[(count, err[:80]) for count, err in said]})")


def kill_cases(game, folder):
    """Saves over and over, killed at a random moment each time. The new content has a name
    only once it is whole and on the disk: only a kill in the instant between naming it and
    renaming it over the save can leave it behind, whole. (A named temporary file written
    in place was left by about one kill in two.)"""
    rounds, kills_that_left, partial, torn = 40, 0, [], 0
    target = os.path.join(folder, "k.sav")
    for _ in range(rounds):
        process = subprocess.Popen([game], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, cwd=folder)
        process.stdin.write(b"1\nABC\n" + b"8 k.sav\n" * 100)
        process.stdin.flush()
        time.sleep(random.uniform(0.0, 0.1))  # 100 saves take about 0.1 s
        process.kill()
        process.wait()
        process.stdin.close()
        left = [os.path.join(folder, n) for n in os.listdir(folder) if n != "k.sav"]
        kills_that_left += 1 if left else 0
        partial += [n for n in left if pathlib.Path(n).read_bytes() != NEW_SAVE]
        for name in left:
            os.unlink(name)
        if os.path.exists(target) and pathlib.Path(target).read_bytes() != NEW_SAVE:
            torn += 1
    check(partial == [] and kills_that_left <= rounds // 10 and torn == 0
          and os.path.exists(target),
          f"{rounds} games killed mid-save: {kills_that_left} left a whole temporary file, "
          f"none a partial one ({partial}), no save torn ({torn})")
    os.unlink(target)


def main():
    game, front_end = (os.path.abspath(path) for path in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)  # other users must reach the folders inside
        for cases in (locale_cases, link_cases, race_cases, concurrent_cases, kill_cases):
            work = os.path.join(folder, cases.__name__)
            os.mkdir(work)
            cases(game, front_end, work) if cases is locale_cases else cases(game, work)
    return


if __name__ == "__main__":
    sys.exit(run_as_test(main))
