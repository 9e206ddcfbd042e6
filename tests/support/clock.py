"""A clock frozen for the program under test by preloading libfaketime and setting FAKETIME,
as the faketime program does, but without its shared memory and semaphore: a faketime killed
or hung up leaves those behind under its pid, and the next faketime of that pid then fails
("sem_open: File exists"). Preloaded alone, the library keeps nothing between processes.

LIBFAKETIME names the library to use (a test of the skips points it at nothing)."""
import os
import pathlib


def libfaketime():
    """The path of libfaketime.so.1, or None where it is not installed."""
    if "LIBFAKETIME" in os.environ:
        named = os.environ["LIBFAKETIME"]
        return named if os.path.isfile(named) else None
    found = sorted(pathlib.Path("/usr/lib").glob("*/faketime/libfaketime.so.1"))
    return str(found[0]) if found else None


MISSING = "libfaketime.so.1 is not installed (make test installs faketime)"


def frozen_at(clock):
    """The environment variables that freeze the clock at clock ("2026-01-01 00:00:00", or
    faketime's relative "+1d").

    A sanitized build wants its runtime first among the libraries; the clock ahead of it does
    no harm. Its allocator would read the clock while it starts, before libfaketime is ready,
    and libfaketime's own start allocates: the two wait for each other for ever (seen with
    Debian 12's libfaketime 0.9.10 and clang 14). The allocator reads no clock when it never
    gives memory back to the system early."""
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0",
                                       "allocator_release_to_os_interval_ms=-1"]))
    return {"LD_PRELOAD": libfaketime(), "FAKETIME": clock, "ASAN_OPTIONS": sanitizer}
