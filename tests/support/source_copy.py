"""A copy of the source as a fresh clone would have it: a git work tree."""
import os
import shutil
import subprocess


def clean_copy(source, folder):
    """The files a clone holds, as the work tree has them (nothing built, nothing ignored),
    in a git work tree of its own that lists them, as the packages' build asks git."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True,
                            check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(os.path.join(source, name)):
            shutil.copy2(os.path.join(source, name), target, follow_symlinks=False)
    subprocess.run(["git", "init", "-q", folder], check=True)
    # Forced: a file the source tracks though .gitignore names it (a test's save) stays tracked.
    subprocess.run(["git", "-C", folder, "add", "-f", "--pathspec-from-file=-",
                    "--pathspec-file-nul"], input="\0".join(filter(None, listed)).encode(),
                   check=True)
