"""The front end on a pseudo-terminal that is its controlling terminal, as a player's terminal
runs it."""
import fcntl
import os
import select
import subprocess
import tempfile
import termios
import time


class terminal:
    """Runs program (after held, a wrapper) on a new pseudo-terminal in folder. Its journals
    go to state, or to a fresh folder of its own, so that a game cut off by one run is not
    offered to the next."""

    def __init__(self, program, folder, env, stdout=None, held=(), arguments=(), state=None):
        self.master, slave = os.openpty()
        env = dict(env, XDG_STATE_HOME=state or tempfile.mkdtemp(dir=folder))
        self.process = subprocess.Popen(
            [*held, program, *arguments], stdin=slave, stdout=stdout or slave, stderr=slave,
            cwd=folder, env=env, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.seen = b""

    def wait_for(self, text, seconds=10):
        deadline = time.monotonic() + seconds
        while text not in self.seen and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.master, 65536)
                except OSError:
                    break
        return text in self.seen

    def type(self, data):
        os.write(self.master, data)
        time.sleep(0.1)

    def end(self):
        status = self.process.wait(timeout=10)
        self.wait_for(b"\0", 0.3)  # whatever is left
        os.close(self.master)
        return status
