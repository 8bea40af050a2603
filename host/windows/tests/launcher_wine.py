#!/usr/bin/env python3
"""The window of the Windows program under Wine, with a stand-in for Edge:

  launcher_wine.py ZELMORA.exe STAND_IN_BROWSER.exe

zelmora.exe (no arguments: the window) on a data folder whose name is outside ASCII
("Óptica Núñez Łódź") starts the browser named by ZELMORA_BROWSER with the launcher's
arguments; the stand-in loads the address with its token and calls an operation, starts
a child process, and waits to be closed. Checked: the arguments as the browser parsed them
(the address with a 64-digit token on 127.0.0.1, the profile folder inside the data
folder, 1280x800); the page and the operation answered; closing the window ends the
program with status 0; killing the program ends the browser and its child (the job
object); a second start on the same data folder says it is already open and ends.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import wine_env as w  # noqa: E402


def wait_for(path, seconds=120):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.2)
            return True
        time.sleep(0.2)
    return False


def own_processes(marker):
    """Linux ids of this test's processes: those whose command line holds its own
    temporary folder (never a program's bare name)."""
    out = subprocess.run(["pgrep", "-f", marker], capture_output=True, text=True).stdout.split()
    return [int(p) for p in out if int(p) != os.getpid()]


def alive(marker):
    return bool(own_processes(marker))


def start(exe, data, browser):
    return w.wine_popen([exe, "--data-dir", w.win_path(data)], {"ZELMORA_BROWSER": w.win_path(browser)},
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main():
    w.require_wine()
    exe, browser = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    f = w.Failures()
    work = tempfile.mkdtemp(prefix="zelmora-ventana-")
    data = os.path.join(work, "Óptica Núñez Łódź")
    profile = os.path.join(data, "navegador")

    # 1. the window opens, loads, and closing it ends the program
    proc = start(exe, data, browser)
    try:
        loaded = wait_for(os.path.join(profile, "pagina.txt"))
        f.check(loaded, "the browser started and loaded the page")
        args = open(os.path.join(profile, "argumentos.txt"), encoding="utf-8").read().splitlines() if loaded else []
        app = next((a for a in args if a.startswith("--app=")), "")
        f.check(re.fullmatch(r"--app=http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{64}", app) is not None,
                "the address on 127.0.0.1 with the access token", app)
        f.check(f"--user-data-dir={w.win_path(profile)}" in args, "the profile folder inside the data folder "
                "(a name outside ASCII intact)", str(args))
        f.check("--window-size=1280,800" in args and "--no-first-run" in args, "1280x800, no first-run pages")
        page = open(os.path.join(profile, "pagina.txt"), encoding="utf-8").read().splitlines() if loaded else []
        f.check(page[:1] == ["200"], "the page answered", str(page))
        f.check(len(page) > 1 and page[1].startswith("200 {\"data\""), "an operation answered with the token",
                str(page[1:]))
        f.check(os.path.isfile(os.path.join(data, "optica.db")), "the shop database in the data folder")

        # a second start on the same folder ends at once (the first keeps the window)
        code, out, err = w.wine([exe, "--data-dir", w.win_path(data)], {"ZELMORA_BROWSER": w.win_path(browser)},
                                timeout=120)
        f.check(code == 0 and "ya está abierto" in err, "a second start says it is already open", f"{code} {err}")

        open(os.path.join(profile, "cerrar"), "w").close()
        try:
            code = proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            code = None
        f.check(code == 0, "closing the window ends the program with status 0", str(code))
        time.sleep(2)
        f.check(not alive(os.path.basename(work)), "the browser and its child ended with the program")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    # 2. the program killed: the job object ends the browser and its child
    for name in ("pagina.txt", "argumentos.txt", "hijo.txt", "cerrar"):
        try:
            os.remove(os.path.join(profile, name))
        except FileNotFoundError:
            pass
    proc = start(exe, data, browser)
    try:
        f.check(wait_for(os.path.join(profile, "hijo.txt")), "second run: the browser and its child started")
        # The wine process of zelmora.exe is the one this test started (scripts/wine-run execs).
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(timeout=60)
        deadline = time.time() + 30
        while time.time() < deadline and alive(os.path.basename(work)):
            time.sleep(0.5)
        f.check(not alive(os.path.basename(work)), "killing the program ends the browser and its child")
    finally:
        if proc.poll() is None:
            proc.kill()
        for pid in own_processes(os.path.basename(work)):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    subprocess.run(["rm", "-rf", work])
    print("launcher-wine:", "PASS" if f.count == 0 else f"FAIL ({f.count})")
    return 0 if f.count == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
