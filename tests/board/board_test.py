#!/usr/bin/env python3
"""The board of the day as its clients meet it: games of the day made by the real front end,
sent over HTTP (and by marutebo --submit over HTTPS too) to a real marutebo-board on SQLite or on a PostgreSQL cluster of the test's own;
every forged or bad journal refused with its reason and the board left as it was; many
players at once, each game kept once.

Usage: board_test.py BOARD FRONT_END sqlite|postgresql
"""
import concurrent.futures
import contextlib
import http.client
import json
import os
import pathlib
import random
import re
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checks import check, run_as_test, skipped  # noqa: E402
from clock import MISSING as NO_FAKETIME, frozen_at, libfaketime  # noqa: E402
from postgresql import MISSING as NO_POSTGRESQL, postgresql_cluster, postgresql_programs, psql  # noqa: E402

TODAY = time.strftime("%Y-%m-%d", time.gmtime())
TWO_MONTHS = b"1\nABC\n10\nx\n10\nx\n0\n"
# A save of month 1 with 900 in funds, of a store named 大和屋.
SAVE = "大和屋\r\n900\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n".encode("cp932")


def journal_of(front_end, typed, *arguments, env=None):
    """The journal of one game the front end plays from typed, in a state folder of its own."""
    with tempfile.TemporaryDirectory() as state:
        (pathlib.Path(state) / "a.sav").write_bytes(SAVE)
        played = subprocess.run([front_end, *arguments], input=typed, capture_output=True, cwd=state,
                                env=dict(os.environ, LANG="C.UTF-8", XDG_STATE_HOME=state, **(env or {})),
                                timeout=60)
        assert played.returncode == 0, played.stderr
        (journal,) = pathlib.Path(state, "marutebo").glob("*.journal")
        return journal.read_bytes()


def daily(front_end, typed):
    return journal_of(front_end, typed, "--daily")


def last_status(journal):
    """The score and whether it went bankrupt, from the journal's last status record, which
    the board's replay confirms."""
    fields = [line for line in journal.split(b"\n") if line.startswith(b"m ")][-1].split()
    funds, debt, shares, price = int(fields[2]), int(fields[8]), int(fields[9]), int(fields[10])
    return funds - debt + shares * price, journal.rstrip().split(b"\n")[-1].startswith(b"e over")


def months_of(journal):
    """The settlements: every month's opening report but the first, and a game over's."""
    openings = sum(1 for line in journal.split(b"\n") if line.startswith(b"m "))
    return openings - 1 + (1 if b"\ne over " in journal else 0)


class board:
    """A marutebo-board process on the database, listening on a free port."""

    def __init__(self, program, database, *options):
        self.process = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--database", database, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        found = re.fullmatch(r"marutebo-board: listening on http://127\.0\.0\.1:(\d+)/\n", line)
        assert found, (line, self.process.stderr.read().decode())
        self.port = int(found.group(1))

    def request(self, method, path, body=None, token=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        sent = dict(headers or {})
        if token is not None:
            sent["Authorization"] = f"Bearer {token}"
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        answer = response.read()
        connection.close()
        return response.status, response.headers, answer

    def submit(self, journal, token):
        status, headers, answer = self.request("POST", "/api/games", journal, token)
        return status, headers, json.loads(answer) if answer else None

    def day(self, day=TODAY):
        status, _, answer = self.request("GET", f"/api/days/{day}")
        assert status == 200, answer
        return json.loads(answer)["games"]

    def stop(self):
        self.process.terminate()
        return self.process.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.stop()


def takes_games_and_lists_the_day(program, front_end, database, kind):
    """Each player's best game of the day, best first, a bankrupt game below every other."""
    games = {"anna": [daily(front_end, TWO_MONTHS), daily(front_end, b"1\nABC\n0\n")],
             "ben": [daily(front_end, b"1\n<b>Ben</b>\n10\nx\n0\n")],
             "carl": [daily(front_end, b"1\nCARL\n" + b"10\nx\n" * 60)]}
    with board(program, database) as b:
        status, _, health = b.request("GET", "/api/health")
        check(status == 200 and json.loads(health)["database"] == kind, f"health names the database: {health!r}")
        sent = {}
        for player, journals in games.items():
            for journal in journals:
                status, _, entry = b.submit(journal, f"token-of-{player}-0123456789")
                score, over = last_status(journal)
                check(status == 201 and entry["day"] == TODAY and entry["score"] == score and
                      entry["months"] == months_of(journal) and
                      entry["ending"] == ("over" if over else journal.rstrip().split(b"\n")[-1].split()[1].decode()),
                      f"{player}'s game taken at the replay's score {score}: {status} {entry}")
                sent[entry["id"]] = (player, score, over, journal)
        again_status, _, again = b.submit(games["anna"][0], "token-of-anna-0123456789")
        first = [entry for entry in sent if sent[entry][3] == games["anna"][0]][0]
        check(again_status == 200 and again["id"] == first, "the same game again is the same entry (200)")
        stolen, _, refusal = b.submit(games["ben"][0], "token-of-dora-0123456789")
        check(stolen == 409 and "another player" in refusal["error"], f"another player's game is refused: {refusal}")

        listed = b.day()
        best = {}
        for game_id, (player, score, over, journal) in sent.items():
            key = (over, -score, -months_of(journal))
            if player not in best or key < best[player][0]:
                best[player] = (key, game_id)
        expected = [game_id for _, game_id in sorted(best.values())]
        check([entry["id"] for entry in listed] == expected and
              [entry["place"] for entry in listed] == list(range(1, len(expected) + 1)),
              f"one entry a player, bankrupt last: {[(e['name'], e['score'], e['ending']) for e in listed]}")
        check(len({entry["player"] for entry in listed}) == 3 and
              all(re.fullmatch(r"[0-9a-f]{8}", entry["player"]) for entry in listed),
              "each player a tag of their own")
        check(any(entry["name"] == "<b>Ben</b>" for entry in listed), "a name with markup is kept as typed")
        status, headers, journal = b.request("GET", f"/api/games/{first}")
        check(status == 200 and journal == games["anna"][0] and
              headers["Content-Type"] == "text/plain; charset=utf-8", "a listed game's journal, to watch")
        status, _, _ = b.request("GET", "/api/games/" + "0" * 32)
        check(status == 404, "an unknown game is not found")
        check(b.stop() == 0, "the board ends cleanly on SIGTERM")
    with board(program, database) as b:
        check([entry["id"] for entry in b.day()] == expected, "the board started again keeps the day")


def forged_and_bad_journals_are_refused(program, front_end, database):
    good = daily(front_end, TWO_MONTHS)
    month = re.search(rb"\nm 1 1000 .*\n", good).group(0)
    ending = re.search(rb"\ne quit ([0-9a-f]{8})\n", good)
    cases = [
        ("an edited input", good.replace(b"i 10%0A", b"i 3%0A", 1), 400, "refused"),
        ("an edited month record", good.replace(month, month.replace(b" 1000 ", b" 9000 ")), 400, "status record 1"),
        ("an edited digest", good.replace(ending.group(0), b"\ne quit 00000000\n"), 400, "ends otherwise"),
        ("an ending without its digest", good.replace(ending.group(0), b"\ne quit\n"), 400, "refused"),
        ("an ordinary game", journal_of(front_end, TWO_MONTHS), 400, "not a game of the day"),
        ("another day's game", daily_of_another_day(front_end), 400, "2026-01-01"),
        ("cut in half", good[:len(good) // 2], 400, "refused"),
        ("unfinished", good[:good.rindex(b"i 0%0A")], 400, "unfinished"),
        ("never begun", daily(front_end, b"2\n"), 400, "never began"),
        ("a loaded save", daily(front_end, b"1\nLOAD\n9 a.sav\n0\n"), 400, "loaded a save"),
        ("random bytes", random.Random(7).randbytes(4096), 400, "refused"),
        ("empty", b"", 400, "refused"),
        ("a newer format", good.replace(b"marutebo-journal 2", b"marutebo-journal 9", 1), 400, "newer"),
        ("20 MiB", good + b"i " + b"x" * (20 << 20) + b"\n", 413, "16 MiB"),
    ]
    with board(program, database) as b:
        b.submit(daily(front_end, b"1\nKEPT\n0\n"), "token-of-kept-0123456789")
        before = b.day()
        for what, journal, status, reason in cases:
            got, _, answer = b.submit(journal, "token-of-forger-0123456789")
            check(got == status and reason in answer["error"], f"{what}: {got} {answer}")
        for what, token in (("no token", None), ("a token that is none", "a b")):
            got, headers, answer = b.submit(good, token)
            check(got == 401 and headers["WWW-Authenticate"] == "Bearer", f"{what}: {got} {answer}")
        check(b.day() == before and b.day("2026-01-01") == [], "the board is as it was")


def daily_of_another_day(front_end):
    return journal_of(front_end, TWO_MONTHS, "--daily", env=frozen_at("2026-01-01 12:00:00"))


def limits_and_origins(program, front_end, database):
    journals = [daily(front_end, b"1\nR%d\n0\n" % n) for n in range(3)]
    with board(program, database, "--submissions-per-minute", "2", "--allow-origin", "https://play.example") as b:
        statuses = [b.submit(journal, "token-of-hasty-0123456789") for journal in journals]
        check([status for status, _, _ in statuses] == [201, 201, 429] and
              int(statuses[2][1]["Retry-After"]) >= 1, f"a third game in a minute waits: {statuses[2]}")
        status, headers, _ = b.request("OPTIONS", "/api/games", headers={
            "Origin": "https://play.example", "Access-Control-Request-Method": "POST",
            "Access-Control-Request-Headers": "authorization"})
        check(status == 204 and headers["Access-Control-Allow-Origin"] == "https://play.example" and
              "Authorization" in headers["Access-Control-Allow-Headers"], "the page's origin may send")
        _, headers, _ = b.request("GET", f"/api/days/{TODAY}", headers={"Origin": "https://elsewhere.example"})
        check("Access-Control-Allow-Origin" not in headers and headers["X-Content-Type-Options"] == "nosniff" and
              "frame-ancestors 'none'" in headers["Content-Security-Policy"],
              "another origin may not read; every answer has the security headers")

# More clients than the board has threads (twice the cores, at least 4) on this machine or CI's.
STALLED_CLIENTS = 100


def slow_clients_hold_no_worker(program, database):
    """A hundred clients that send half a head and stop, and one that sends a head a byte at a
    time, hold no thread: another client is answered while they wait, and each of them is cut
    off within the head's time (10 s) however it spaces its bytes."""
    with board(program, database) as b:
        opened = time.monotonic()
        stalled = [socket.create_connection(("127.0.0.1", b.port)) for client in range(STALLED_CLIENTS)]
        for client in stalled:
            client.sendall(b"POST /api/games HTTP/1.1\r\nHost: board\r\n")
        dripping = socket.create_connection(("127.0.0.1", b.port))
        dripping.sendall(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
        status, _, _ = b.request("GET", "/api/health")
        for client in stalled:
            client.setblocking(False)
        still_open = sum(1 for client in stalled if waiting(client))
        check(status == 200 and still_open == STALLED_CLIENTS,
              f"answered while {STALLED_CLIENTS} stalled clients wait: {status}, {still_open}")
        dripping.settimeout(0.5)
        cut_off = None
        while cut_off is None and time.monotonic() - opened < 30:
            with contextlib.suppress(socket.timeout):
                cut_off = dripping.recv(4096) == b""
            with contextlib.suppress(OSError):
                dripping.send(b"a")
        lasted = time.monotonic() - opened
        check(cut_off and 10 <= lasted < 20, f"a client sending a byte every half second is cut off: after {lasted:.1f} s")
        for client in stalled:
            client.setblocking(True)
            client.settimeout(5)
        check(all(client.recv(4096) == b"" for client in stalled), "the stalled clients are cut off too")
        for client in stalled + [dripping]:
            client.close()
        long_head = "a" * (9 << 10)
        status, _, answer = b.request("GET", "/api/health", headers={"X-Long": long_head})
        check(status == 431 and "8 KiB" in json.loads(answer)["error"], f"a head over 8 KiB is refused: {status}")


def waiting(client):
    """Whether the board still holds the connection open, with nothing sent on it."""
    try:
        client.recv(1)  # an end, or a byte: the board has closed or answered
    except BlockingIOError:
        return True
    return False


def players_at_once(program, front_end, database, count_kept, players, boards):
    """players send a game each at once, spread over the boards; each kept exactly once."""
    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        journals = list(pool.map(lambda n: daily(front_end, b"1\nP%03d\n0\n" % n), range(players)))
    with contextlib.ExitStack() as stack:
        running = [stack.enter_context(board(program, database)) for _ in range(boards)]
        send = lambda n: running[n % boards].submit(journals[n], f"token-of-player-{n:03d}-0123456789")  # noqa: E731
        with concurrent.futures.ThreadPoolExecutor(players) as pool:
            first = list(pool.map(send, range(players)))
            again = list(pool.map(send, range(players)))
        ids = [entry["id"] for _, _, entry in first]
        check([status for status, _, _ in first] == [201] * players and len(set(ids)) == players,
              f"{players} players on {boards} board(s) at once: every game taken")
        check([status for status, _, _ in again] == [200] * players and
              [entry["id"] for _, _, entry in again] == ids, "sent again, each is the entry it was")
        check(count_kept() == (players, players), f"each kept once: {count_kept()} games and bests")
        check(len(running[0].day()) == min(players, 100), "the day lists the best 100")


def certificates(folder):
    """A certificate authority of the test's own, and a certificate it signed for 127.0.0.1:
    the paths of the authority's certificate, the board's certificate and its key."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "board.pem"), os.path.join(folder, "board.key")
    openssl = lambda *arguments: subprocess.run(["openssl", *arguments], check=True, capture_output=True)  # noqa: E731
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=marutebo test authority")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert + ".csr", "-subj", "/CN=127.0.0.1")
    extensions = os.path.join(folder, "extensions")
    pathlib.Path(extensions).write_text("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", cert + ".csr", "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", extensions)
    return ca, cert, key


@contextlib.contextmanager
def tls_in_front(port, cert, key):
    """A TLS end in front of the board at port, as a proxy on the internet would be: yields its
    own port."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.create_server(("127.0.0.1", 0))
    stopping = threading.Event()

    def pump(source, target):
        with contextlib.suppress(OSError):
            while data := source.recv(65536):
                target.sendall(data)
        with contextlib.suppress(OSError):
            target.shutdown(socket.SHUT_WR)

    def serve():
        while not stopping.is_set():
            with contextlib.suppress(OSError, ssl.SSLError):
                plain, _ = listener.accept()
                if stopping.is_set():
                    plain.close()
                    return
                secure = context.wrap_socket(plain, server_side=True)
                inner = socket.create_connection(("127.0.0.1", port))
                threading.Thread(target=pump, args=(secure, inner), daemon=True).start()
                threading.Thread(target=pump, args=(inner, secure), daemon=True).start()

    server = threading.Thread(target=serve, daemon=True)
    server.start()
    try:
        yield listener.getsockname()[1]
    finally:
        stopping.set()
        with contextlib.suppress(OSError):
            socket.create_connection(listener.getsockname()).close()  # wakes the accept
        server.join()
        listener.close()


def submits_from_the_terminal(program, front_end, database):
    """marutebo --submit: the newest finished game of the day, or a file; over HTTP and over
    HTTPS with the system's way of trusting certificates; refused and unreachable boards."""
    with tempfile.TemporaryDirectory() as state, board(program, database) as b:
        env = dict(os.environ, LANG="C.UTF-8", XDG_STATE_HOME=state)
        submit = lambda *arguments, **more: subprocess.run(  # noqa: E731
            [front_end, "--language", "en", "--submit", *arguments], capture_output=True, text=True, timeout=60,
            env=dict(env, **more))
        subprocess.run([front_end, "--daily"], input=TWO_MONTHS, capture_output=True, env=env, timeout=60, check=True)
        url = f"http://127.0.0.1:{b.port}"
        sent = submit(url)
        token = pathlib.Path(state, "marutebo", "board-token")
        check(sent.returncode == 0 and re.fullmatch(r"marutebo: on the board: place 1 of \S+, score \d+, "
                                                    r"ABC, 2 months, quit\n", sent.stdout),
              f"--submit sends the game of the day: {sent.returncode} {sent.stdout!r} {sent.stderr!r}")
        check(re.fullmatch(r"[0-9a-f]{64}\n", token.read_text()) and token.stat().st_mode & 0o777 == 0o600,
              "the token is made once, 0600")
        again = submit(url + "/")
        check(again.returncode == 0 and again.stdout == sent.stdout and len(b.day()) == 1,
              "sent again, the same entry under the same token")
        ordinary = os.path.join(state, "ordinary.journal")
        pathlib.Path(ordinary).write_bytes(journal_of(front_end, TWO_MONTHS))
        refused = submit(url, ordinary)
        check(refused.returncode == 1 and "refused the game: not a game of the day" in refused.stderr,
              f"a refusal says the board's reason: {refused.returncode} {refused.stderr!r}")
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))  # bound, never listening: a connection is refused
            away = submit(f"http://127.0.0.1:{closed.getsockname()[1]}")
        check(away.returncode == 2 and "no board answers" in away.stderr, f"no board: {away.stderr!r}")
        with tempfile.TemporaryDirectory() as folder:
            ca, cert, key = certificates(folder)
            with tls_in_front(b.port, cert, key) as secure_port:
                secure = f"https://127.0.0.1:{secure_port}"
                trusted = submit(secure, SSL_CERT_FILE=ca)
                untrusted = submit(secure)
        check(trusted.returncode == 0 and trusted.stdout == sent.stdout,
              f"over HTTPS, the authority trusted: {trusted.returncode} {trusted.stderr!r}")
        check(untrusted.returncode == 2 and "no board answers" in untrusted.stderr,
              f"a certificate no trusted authority signed is refused: {untrusted.stderr!r}")


def run_all(program, front_end, kind, fresh_database, players, boards):
    """Each part on a database of its own: fresh_database(name) gives its URL and a count of
    its kept games and bests."""
    takes_games_and_lists_the_day(program, front_end, fresh_database("lists")[0], kind)
    forged_and_bad_journals_are_refused(program, front_end, fresh_database("refusals")[0])
    limits_and_origins(program, front_end, fresh_database("limits")[0])
    submits_from_the_terminal(program, front_end, fresh_database("terminal")[0])
    slow_clients_hold_no_worker(program, fresh_database("slow")[0])
    players_at_once(program, front_end, *fresh_database("crowd"), players, boards)


def sqlite_database(folder, name):
    path = os.path.join(folder, f"{name}.sqlite")

    def count_kept():
        with contextlib.closing(sqlite3.connect(path)) as database:
            return tuple(database.execute(f"SELECT COUNT(*) FROM {table}").fetchone()[0]
                         for table in ("games", "bests"))
    return f"sqlite:{path}", count_kept


def postgresql_database(cluster, name):
    psql(cluster, f"CREATE DATABASE {name}")
    uri = cluster.replace("/postgres?", f"/{name}?")
    return uri, lambda: tuple(int(psql(uri, f"SELECT COUNT(*) FROM {table}")) for table in ("games", "bests"))


def main():
    program, front_end, kind = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if libfaketime() is None:
        skipped(NO_FAKETIME)
        return
    if kind == "sqlite":
        with tempfile.TemporaryDirectory() as folder:
            run_all(program, front_end, kind, lambda name: sqlite_database(folder, name), players=50, boards=1)
    elif postgresql_programs() is None:
        skipped(NO_POSTGRESQL)
    else:
        with postgresql_cluster() as cluster:
            run_all(program, front_end, kind, lambda name: postgresql_database(cluster, name), players=200, boards=2)


if __name__ == "__main__":
    sys.exit(run_as_test(main))
