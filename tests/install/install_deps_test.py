#!/usr/bin/env python3
"""scripts/install-deps reads the build dependencies as dpkg reads them.

Usage: install_deps_test.py SOURCE_DIR

Each case is one entry of a control file beside a copy of the script, checked as a player who
is not root (nothing is installed): version relations of every kind, architecture lists,
:native, the Arch and Indep fields, build profiles. Without root (to act as that player) or
without dpkg-dev, it is skipped.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402

NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def main():
    source = pathlib.Path(sys.argv[1])
    if os.geteuid() != 0:
        skipped("acting as a player who is not root needs root")
        return
    if shutil.which("dpkg-checkbuilddeps") is None:
        skipped("dpkg-checkbuilddeps is not installed (make test installs dpkg-dev)")
        return
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    other = "i386" if arch != "i386" else "amd64"
    cmake = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "cmake"], capture_output=True,
                           text=True).stdout
    if not cmake or subprocess.run(["dpkg-checkbuilddeps", "-I", "-d", "python3, libgtest-dev",
                                    "-c", "", str(source / "debian" / "control")],
                                   capture_output=True).returncode != 0:
        skipped("cmake, python3 and libgtest-dev are not all installed from Debian's packages "
                "here (make build installs them)")
        return
    missing = "marutebo-no-such-package"
    # (field, entry, what is unmet: None when the entry is met)
    cases = (
        ("Build-Depends", "cmake (>= 3.20)", None),
        ("Build-Depends", "cmake (<< 2.0)", "cmake (<< 2.0)"),
        ("Build-Depends", "cmake (<= 2.0)", "cmake (<= 2.0)"),
        ("Build-Depends", "cmake (>= 99)", "cmake (>= 99)"),
        ("Build-Depends", f"cmake (= {cmake})", None),
        ("Build-Depends", "python3:any", None),       # Multi-Arch: allowed
        ("Build-Depends", "libgtest-dev:native", None),
        ("Build-Depends", f"{missing} [{other}]", None),
        ("Build-Depends", f"{missing} [!{arch}]", None),
        ("Build-Depends", f"{missing} [{arch}]", missing),
        ("Build-Depends", f"{missing} <pkg.marutebo.test>", None),
        ("Build-Depends", f"{missing} <!nocheck>", missing),
        ("Build-Depends", f"{missing} | cmake", None),
        ("Build-Depends-Arch", missing, missing),
        ("Build-Depends-Indep", missing, missing),
    )
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        (pathlib.Path(folder) / "scripts").mkdir()
        (pathlib.Path(folder) / "debian").mkdir()
        shutil.copy(source / "scripts" / "install-deps", pathlib.Path(folder) / "scripts")
        control = pathlib.Path(folder) / "debian" / "control"
        for field, entry, unmet in cases:
            fields = {"Build-Depends": "debhelper-compat (= 13)"}
            fields[field] = f"{fields[field]}, {entry}" if field in fields else entry
            lines = "".join(f"{name}: {value}\n" for name, value in fields.items())
            control.write_text(f"Source: fixture\n{lines}\nPackage: fixture\nArchitecture: any\n")
            done = subprocess.run([str(pathlib.Path(folder) / "scripts" / "install-deps"), "build"],
                                  capture_output=True, text=True, preexec_fn=as_nobody,
                                  cwd="/", timeout=60)
            if unmet is None:
                check(done.returncode == 0 and done.stderr == "",
                      f"{field}: {entry} is met ({done.returncode}, {done.stderr.strip()!r})")
            else:
                check(done.returncode == 1 and unmet in done.stderr
                      and "debhelper" not in done.stderr,
                      f"{field}: {entry} is unmet, and said ({done.returncode}, "
                      f"{done.stderr.strip()!r})")


if __name__ == "__main__":
    sys.exit(run_as_test(main))
