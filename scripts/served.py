"""`zelmora serve` on a data folder, for the scripts that call a build's operations.

    with serving(binary, data_dir) as port:
        text = call(port, "listSucursales", [])

The server listens on 127.0.0.1 with a fixed token and is stopped when the block ends.
`call` gives an answer's body as text; a refusal is an answer too, given as
"HTTP <code> <body>".
"""
import contextlib
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

TOKEN = "c" * 43


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def serving(binary, data):
    port = free_port()
    proc = subprocess.Popen([binary, "--data-dir", data, "serve", "--port", str(port), "--token", TOKEN],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        yield port
    finally:
        proc.terminate()
        proc.wait()


def call(port, name, args, ctx=None):
    body = {"args": args}
    if ctx:
        body["ctx"] = ctx
    req = urllib.request.Request(f"http://127.0.0.1:{port}/ipc/" + name, data=json.dumps(body).encode(),
                                 headers={"Authorization": "Bearer " + TOKEN,
                                          "Content-Type": "application/json",
                                          "Host": f"127.0.0.1:{port}"})
    try:
        with urllib.request.urlopen(req) as r:
            return r.read().decode("utf-8")
    except urllib.error.HTTPError as e:
        return f"HTTP {e.code} " + e.read().decode("utf-8")
