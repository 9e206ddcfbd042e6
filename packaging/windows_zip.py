#!/usr/bin/env python3
"""Writes the zip for Windows players, the same bytes from every build of the same source.

Usage: windows_zip.py ZIP FOLDER FILE...

Each FILE goes in as FOLDER/name, in the order given, dated SOURCE_DATE_EPOCH or else the date
of debian/changelog's newest entry, with its mode and no other metadata (no owner, no access
or change time).
"""
import email.utils
import os
import pathlib
import re
import sys
import time
import zipfile


def release_time():
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    changelog = pathlib.Path(__file__).resolve().parents[1] / "debian/changelog"
    signed = re.search(r"^ -- .*?  (.+)$", changelog.read_text(), re.MULTILINE).group(1)
    return int(email.utils.parsedate_to_datetime(signed).timestamp())


def main():
    target, folder, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    dated = time.gmtime(release_time())[:6]
    with zipfile.ZipFile(target + ".new", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in files:
            entry = zipfile.ZipInfo(f"{folder}/{os.path.basename(name)}", dated)
            entry.external_attr = (os.stat(name).st_mode & 0o777 | 0o100000) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, pathlib.Path(name).read_bytes())
    os.replace(target + ".new", target)


if __name__ == "__main__":
    main()
