#!/usr/bin/env python3
"""The Windows installer as a shop installs it, under Wine (the build's prefix):

  installer_smoke.py SETUP.exe [LINUX_ZELMORA]

1. zelmora-setup-<version>.exe /S installs per user into %LOCALAPPDATA%\\Programs\\Zelmora,
   with the Start-menu and desktop shortcuts and the uninstall entry (version, publisher);
2. the installed zelmora.exe on its default data folder %APPDATA%\\<app-id>:
   `db migrate`; `serve`, then a shop's first sale called from Linux over loopback, whose
   answers match the Linux program's (LINUX_ZELMORA on a folder of its own, ids and
   times aside) when it is given; Ctrl+C (SIGINT to the console program) stops `serve`
   with status 0; `db backup` to a file that is a sound shop database, `db restore` of it;
   `export ventas` (UTF-8 with a byte-order mark, `;`, the sale's row);
3. the uninstaller (/S) removes the program and its shortcuts and keeps the data folder.
"""
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import wine_env as w  # noqa: E402

APP_ID = os.environ.get("ZELMORA_APP_ID", "pe.zelmora.optica")
TOKEN = "prueba-windows-0123456789"


def main():
    w.require_wine()
    setup = os.path.abspath(sys.argv[1])
    linux_bin = sys.argv[2] if len(sys.argv) > 2 and os.path.exists(sys.argv[2]) else None
    f = w.Failures()
    work = tempfile.mkdtemp(prefix="zelmora-win-")

    appdata = w.linux_path(w.windows_env_value("APPDATA"))
    local = w.linux_path(w.windows_env_value("LOCALAPPDATA"))
    data = os.path.join(appdata, APP_ID)
    install = os.path.join(local, "Programs", "Zelmora")
    subprocess.run(["rm", "-rf", data, install])

    # 1. install
    code, out, err = w.wine([setup, "/S"], timeout=300)
    exe = os.path.join(install, "zelmora.exe")
    f.check(code == 0 and os.path.isfile(exe), "silent install into the user's programs folder", f"{code} {err[-300:]}")
    if not os.path.isfile(exe):
        return 1
    menu = os.path.join(appdata, "Microsoft", "Windows", "Start Menu", "Programs", "Zelmora.lnk")
    f.check(os.path.isfile(menu), "Start-menu shortcut", menu)
    desktop = w.linux_path(w.windows_env_value("USERPROFILE")) + "/Desktop/Zelmora.lnk"
    f.check(os.path.isfile(desktop), "desktop shortcut", desktop)
    key = f"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{APP_ID}"
    code, out, _ = w.wine(["reg", "query", key], timeout=120)
    f.check(code == 0 and "DisplayVersion" in out and "Publisher" in out and "desinstalar.exe" in out,
            "uninstall entry with version and publisher", out[-400:])

    # 2a. db migrate on the default data folder (%APPDATA%\<app-id>)
    code, out, err = w.wine([exe, "db", "migrate"], timeout=300)
    f.check(code == 0 and os.path.isfile(os.path.join(data, "optica.db")), "db migrate in %APPDATA%\\" + APP_ID,
            f"{code} {out} {err}")
    if linux_bin:
        ldata = os.path.join(work, "linux")
        lout = subprocess.run([linux_bin, "db", "migrate", "--data-dir", ldata], capture_output=True, text=True)
        same = out.replace(w.win_path(data), "<carpeta>").replace(w.windows_env_value("APPDATA") + "\\" + APP_ID, "<carpeta>")
        f.check(same.strip().split()[-1:] == lout.stdout.replace(ldata, "<carpeta>").strip().split()[-1:],
                "db migrate says what the Linux program says", f"{out!r} / {lout.stdout!r}")

    # 2b. serve, a first sale from Linux, Ctrl+C
    proc = w.wine_popen([exe, "serve", "--port", "0", "--token", TOKEN], stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
    try:
        port, token = w.wait_for_line(proc)
        answers = w.first_sale(port, token)
        f.check(all("data" in a for _, a in answers), "a first sale through the Windows serve",
                str([n for n, a in answers if "data" not in a]))
        if linux_bin:
            import contextlib
            with linux_serve(linux_bin, os.path.join(work, "linux-serve")) as (lport, ltoken):
                linux_answers = w.first_sale(lport, ltoken)
            for (name, a), (_, b) in zip(answers, linux_answers):
                f.check(w.comparable(a) == w.comparable(b), f"{name}: same answer as the Linux program",
                        f"\n  windows {w.comparable(a)[:600]}\n  linux   {w.comparable(b)[:600]}")
        proc.send_signal(signal.SIGINT)
        try:
            code = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = None
        f.check(code == 0, "Ctrl+C stops serve cleanly (status 0)", str(code))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    # 2c. backup, restore, export
    copy = os.path.join(work, "copia.db")
    code, out, err = w.wine([exe, "db", "backup", w.win_path(copy)], timeout=300)
    sound = False
    if code == 0 and os.path.isfile(copy):
        with sqlite3.connect(copy) as db:
            sound = db.execute("PRAGMA integrity_check").fetchone()[0] == "ok" and \
                db.execute("SELECT count(*) FROM gafas").fetchone()[0] == 1
    f.check(sound, "db backup: a sound copy holding the sale", f"{code} {err}")
    code, out, err = w.wine([exe, "db", "restore", w.win_path(copy)], timeout=300)
    f.check(code == 0, "db restore of that copy", f"{code} {out} {err}")
    csv = os.path.join(work, "ventas.csv")
    code, out, err = w.wine([exe, "export", "ventas", "-o", w.win_path(csv)], timeout=300)
    text = open(csv, "rb").read() if os.path.isfile(csv) else b""
    f.check(code == 0 and text.startswith(b"\xef\xbb\xbf") and b";" in text and "José".encode() in text,
            "export ventas: UTF-8 with BOM, ';', the sale's patient", f"{code} {err} {text[:200]!r}")
    if linux_bin:
        lcsv = os.path.join(work, "ventas-linux.csv")
        subprocess.run([linux_bin, "export", "ventas", "--data-dir", os.path.join(work, "linux-serve"), "-o", lcsv],
                       capture_output=True)
        if os.path.isfile(lcsv):
            a = w.comparable(text.decode("utf-8", "replace"))
            b = w.comparable(open(lcsv, "rb").read().decode("utf-8", "replace"))
            f.check(a == b, "export ventas: the Linux program's file", f"\n{a[:400]}\n{b[:400]}")

    # 3. uninstall keeps the data
    code, out, err = w.wine([os.path.join(install, "desinstalar.exe"), "/S", "_?=" + w.windows_env_value("LOCALAPPDATA") +
                             "\\Programs\\Zelmora"], timeout=300)
    # Run in place (_?=), the uninstaller leaves itself and the folder; remove them as its copy would.
    f.check(not os.path.exists(exe) and not os.path.exists(menu) and not os.path.exists(desktop),
            "uninstall removes the program and its shortcuts", f"{code} {os.listdir(install) if os.path.isdir(install) else ''}")
    f.check(os.path.isfile(os.path.join(data, "optica.db")), "uninstall keeps the shop's data folder")
    code, out, _ = w.wine(["reg", "query", key], timeout=120)
    f.check(code != 0, "uninstall removes the uninstall entry")
    subprocess.run(["rm", "-rf", work, install])
    print("installer-smoke:", "PASS" if f.count == 0 else f"FAIL ({f.count})")
    return 0 if f.count == 0 else 1


import contextlib  # noqa: E402


@contextlib.contextmanager
def linux_serve(binary, data):
    proc = subprocess.Popen([binary, "serve", "--port", "0", "--token", TOKEN, "--data-dir", data],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        yield w.wait_for_line(proc)
    finally:
        proc.terminate()
        proc.wait()


if __name__ == "__main__":
    sys.exit(main())
