"""A PostgreSQL cluster of a test's own: made by initdb in a temporary folder, started by
pg_ctl with only a Unix socket in that folder, and removed afterwards. The server will not run
as root: a test run as root runs it as nobody."""
import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile


def postgresql_programs():
    """The folder of initdb and pg_ctl of the newest PostgreSQL installed, or None.
    POSTGRESQL_BIN names the folder to use instead (a test of the skips points it at none)."""
    if "POSTGRESQL_BIN" in os.environ:
        named = pathlib.Path(os.environ["POSTGRESQL_BIN"])
        return named if (named / "pg_ctl").is_file() else None
    found = sorted(pathlib.Path("/usr/lib/postgresql").glob("*/bin/pg_ctl"),
                   key=lambda path: int(path.parts[-3]) if path.parts[-3].isdigit() else 0)
    return found[-1].parent if found else None


MISSING = "PostgreSQL is not installed (make test installs postgresql)"


@contextlib.contextmanager
def postgresql_cluster():
    """Yields a libpq URI of a new database, the cluster stopped and removed at the end."""
    programs = postgresql_programs()
    folder = tempfile.mkdtemp(prefix="marutebo-pg-")
    as_user = {}
    if os.geteuid() == 0:
        shutil.chown(folder, "nobody", "nogroup")
        as_user = {"user": "nobody", "group": "nogroup", "extra_groups": []}
    data = os.path.join(folder, "data")
    run = lambda *command: subprocess.run(command, check=True, capture_output=True, timeout=120,  # noqa: E731
                                          cwd=folder, **as_user)
    try:
        run(str(programs / "initdb"), "-D", data, "-U", "board", "--auth=trust", "-E", "UTF8",
            "--no-locale")
        run(str(programs / "pg_ctl"), "-D", data, "-l", os.path.join(folder, "log"), "-w",
            "-o", f"-c listen_addresses='' -k {folder} -c max_connections=200", "start")
        try:
            yield f"postgresql:///postgres?host={folder}&user=board"
        finally:
            run(str(programs / "pg_ctl"), "-D", data, "-m", "fast", "-w", "stop")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def psql(uri, statement):
    """What psql prints for the statement, unaligned and without headings."""
    programs = postgresql_programs()
    return subprocess.run([str(programs / "psql"), "-At", "-d", uri, "-c", statement], check=True,
                          capture_output=True, text=True, timeout=60).stdout.strip()
