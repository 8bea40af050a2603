"""What the Windows tests share: running a Windows program under Wine (scripts/wine-run,
the build's throwaway prefix), Linux and Windows paths, and a shop's first sale over
`serve` with its answers made comparable between two programs.

SKIP (exit 77) only when Wine itself is missing; every other problem is a failure.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.error
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
SKIP = 77


def require_wine():
    if not any(shutil.which(w) for w in ("wine", "wine64")) and not os.path.exists("/usr/lib/wine/wine64"):
        print("SKIPPED: Wine is not installed (Debian package wine64)")
        sys.exit(SKIP)


def wine_env(extra=None):
    env = dict(os.environ)
    env.update(extra or {})
    return env


def wine(args, extra_env=None, timeout=300, check=False):
    """Runs a Windows program to its end; returns (code, stdout, stderr) as text."""
    proc = subprocess.run([WINE_RUN, *args], capture_output=True, env=wine_env(extra_env), timeout=timeout)
    out, err = proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")
    if check and proc.returncode != 0:
        raise AssertionError(f"{args} -> {proc.returncode}\n{out}\n{err}")
    return proc.returncode, out, err


def wine_popen(args, extra_env=None, **kwargs):
    return subprocess.Popen([WINE_RUN, *args], env=wine_env(extra_env), **kwargs)


def prefix():
    return os.environ.get("ZELMORA_WINEPREFIX", os.path.join(ROOT, "build-windows", "wineprefix"))


def win_path(linux_path):
    """A Linux path as Wine's Z: drive sees it."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def linux_path(windows_path):
    """A Windows path of the prefix as a Linux path (C: is the prefix's drive_c)."""
    drive, rest = windows_path[0].lower(), windows_path[2:].replace("\\", "/")
    if drive == "z":
        return rest
    return os.path.join(prefix(), "drive_c" if drive == "c" else f"dosdevices/{drive}:", rest.lstrip("/"))


def windows_env_value(name):
    code, out, _ = wine(["cmd", "/c", "echo", f"%{name}%"], timeout=120)
    value = out.strip().splitlines()[-1].strip() if out.strip() else ""
    if code != 0 or not value or "%" in value:
        raise AssertionError(f"no %{name}% under Wine")
    return value


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, ok, what, detail=""):
        if ok:
            print(f"ok: {what}")
        else:
            self.count += 1
            print(f"FAIL: {what} {detail}")
        return ok


# --- a shop's first sale over `serve` -----------------------------------------------------

LINE = re.compile(r"^Zelmora: (http://127\.0\.0\.1:(\d+))/\?token=(\S+)$")


def wait_for_line(proc, seconds=120):
    """The first stdout line of `serve` (its address)."""
    deadline = time.time() + seconds
    line = b""
    while time.time() < deadline:
        if proc.poll() is not None:
            break
        line = proc.stdout.readline()
        if line:
            break
    m = LINE.match(line.decode("utf-8", "replace").strip())
    if not m:
        raise AssertionError(f"serve did not print its address: {line!r}")
    return int(m.group(2)), m.group(3)


def call(port, token, name, args):
    body = json.dumps({"args": args}).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}/ipc/{name}", data=body,
                                 headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as r:
        return json.loads(r.read().decode("utf-8"))


def first_sale(port, token):
    """Set-up, one frame with stock, one patient, one sale with a first payment; the
    answers of each step, in order."""
    answers = [("boot.decide", call(port, token, "boot.decide", []))]
    answers.append(("completeSetup", call(port, token, "completeSetup", [
        {"opticaNombre": "Óptica Núñez", "sucursalNombre": "Central", "withDemo": False}])))
    item = call(port, token, "createItem", [{"category_id": "cat-montura", "codigo": "M-1", "nombre": "Montura Ñandú",
                                             "precio": 150, "stock_minimo": 0, "attrs": {}, "activo": 1}])
    answers.append(("createItem", item))
    item_id = item["data"]["id"]
    answers.append(("postMovement", call(port, token, "postMovement", [
        {"itemId": item_id, "tipo": "ingreso", "cantidad": 3}])))
    cliente = call(port, token, "createCliente", ["José", "Peña"])
    answers.append(("createCliente", cliente))
    sale = call(port, token, "createGafa", [{
        "clienteId": cliente["data"]["id"], "items": [{"itemId": item_id, "cantidad": 1}],
        "lunas": {"tipo_foco": "Monofocal", "material": "Resinas", "precio": 80},
        "cobro": {"monto": 50, "medio": "efectivo"}}])
    answers.append(("createGafa", sale))
    answers.append(("searchItems", call(port, token, "searchItems", [""])))
    return answers


UUID = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")
STAMP = re.compile(r"\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(\.\d+)?Z?")
DAY = re.compile(r"\d{4}-\d{2}-\d{2}")
CLOCK = re.compile(r"<día> \d{2}:\d{2}")


def comparable(value):
    """The answer with what differs between two runs (ids, times, numbers made of them)
    replaced by placeholders."""
    text = json.dumps(value, ensure_ascii=False, sort_keys=True)
    ids = {}
    text = UUID.sub(lambda m: ids.setdefault(m.group(0), f"<id{len(ids)}>"), text)
    text = STAMP.sub("<instante>", text)
    return CLOCK.sub("<día> <hora>", DAY.sub("<día>", text))
