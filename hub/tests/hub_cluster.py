#!/usr/bin/env python3
"""The multi-shop service past one process, with the real parts a chain would run.

Started here, on 127.0.0.1 only, and stopped at the end: PgBouncer in transaction mode in
front of the test run's PostgreSQL cluster, three `zelmora hub serve` processes behind
it, and nginx in front of them, terminating TLS with a certificate made for this run by
openssl and buffering slow clients. As root, PgBouncer and nginx run as the `postgres`
user of the Debian package, as the cluster does.

Modes:
  test       (make test) a sale through the proxy; sessions valid on every process;
             an idempotent retry answered by another process; the last frame sold from
             two counters on two processes (exactly one sale, three rounds); PgBouncer
             holding fewer server connections than the processes hold clients; one
             process killed with SIGKILL under load: every acknowledged sale is stored,
             none twice.
  elevation  the owner's elevation made on one process honoured on another, and
             `bloquear` on the second ending it on the first.
  campaign   (make campaign) the load and the kill for longer, twice.
  measure    the figures of docs/scaling.md: 8 counters through proxy + 3 processes +
             PgBouncer against one process straight to PostgreSQL; a sign-in flood of 8
             clients against /health and another óptica's sales.

Usage: hub_cluster.py ZELMORA URL_FILE MODE. Exit 77 (CTest's skip) without the cluster,
nginx, pgbouncer or openssl.
"""
import http.client
import json
import os
import random
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
PASSWORD = "clave-cluster-1"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def as_service_user(cmd):
    """PgBouncer and nginx never run as root: as root, the Debian `postgres` user."""
    return ["runuser", "-u", "postgres", "--"] + cmd if os.geteuid() == 0 else cmd


class Cluster:
    def __init__(self, zelmora, url, processes=3):
        self.zelmora, self.url = zelmora, url
        self.children = []
        self.dir = tempfile.mkdtemp(prefix="zelmora-hub-cluster.")
        os.chmod(self.dir, 0o755)
        self.db = f"hub_cluster_{os.getpid()}"
        self.base = url.rsplit("/", 1)[0]
        self.direct = f"{self.base}/{self.db}"
        hostport = self.base.split("@", 1)[1]
        self.pg_host, self.pg_port = hostport.split(":")
        self.bouncer_port, self.proxy_port = free_port(), free_port()
        self.ports = [free_port() for _ in range(processes)]
        self.admin_ports = [free_port() for _ in range(processes)]
        self.serves = [None] * processes

    # --- start ---------------------------------------------------------------------
    def start(self):
        self.psql(self.url, f"CREATE DATABASE {self.db}")
        self.run([self.zelmora, "hub", "migrate", "--database", self.direct])
        for mail in ("ana@sol.pe", "beto@luna.pe"):
            self.run([self.zelmora, "hub", "account", "add", mail, "--database", self.direct], PASSWORD + "\n")
        self.start_pgbouncer()
        self.pooled = f"postgresql://postgres@127.0.0.1:{self.bouncer_port}/{self.db}"
        for i in range(len(self.ports)):
            self.start_serve(i)
        self.start_nginx()

    def run(self, cmd, stdin=None):
        subprocess.run(cmd, input=stdin, text=True, check=True, stdout=subprocess.DEVNULL)

    def psql(self, url, sql):
        return subprocess.run(["psql", "-qtA", url, "-c", sql], check=True, capture_output=True, text=True).stdout.strip()

    def spawn(self, cmd, log):
        out = open(os.path.join(self.dir, log), "w")
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        self.children.append(p)
        return p

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o644)
        return path

    def start_pgbouncer(self):
        self.write("users.txt", '"postgres" ""\n')
        ini = self.write("pgbouncer.ini", f"""[databases]
{self.db} = host={self.pg_host} port={self.pg_port} dbname={self.db} user=postgres

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = {self.bouncer_port}
unix_socket_dir =
auth_type = trust
auth_file = {self.dir}/users.txt
pool_mode = transaction
default_pool_size = 6
max_client_conn = 200
server_reset_query =
ignore_startup_parameters = extra_float_digits
logfile = {self.dir}/pgbouncer.log
pidfile = {self.dir}/pgbouncer.pid
""")
        if os.geteuid() == 0:
            shutil.chown(self.dir, "postgres")
        self.spawn(as_service_user(["pgbouncer", ini]), "pgbouncer.out")
        wait_for_port(self.bouncer_port)

    def start_serve(self, i):
        self.serves[i] = self.spawn([self.zelmora, "hub", "serve", "--listen", f"127.0.0.1:{self.ports[i]}",
                                     "--connections", "4", "--database", self.pooled,
                                     "--admin-listen", f"127.0.0.1:{self.admin_ports[i]}",
                                     # nginx names the client in X-Forwarded-For (the sign-in
                                     # throttle counts per client address, not per proxy)
                                     "--trusted-proxy", "127.0.0.1"], f"serve{i}.log")
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                if get_status("127.0.0.1", self.admin_ports[i], "/health") == 200:
                    return
            except OSError:
                pass
            if self.serves[i].poll() is not None:
                raise SystemExit(f"hub serve {i} ended: " + open(os.path.join(self.dir, f"serve{i}.log")).read())
            time.sleep(0.1)
        raise SystemExit(f"hub serve {i} did not start")

    def start_nginx(self):
        cert, key = os.path.join(self.dir, "cert.pem"), os.path.join(self.dir, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        os.chmod(key, 0o644)
        self.cert = cert
        upstreams = "\n".join(f"    server 127.0.0.1:{p} max_fails=1 fail_timeout=2s;" for p in self.ports)
        for d in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(self.dir, d), exist_ok=True)
            if os.geteuid() == 0:
                shutil.chown(os.path.join(self.dir, d), "postgres")
        conf = self.write("nginx.conf", f"""worker_processes 1;
daemon off;
pid {self.dir}/nginx.pid;
error_log {self.dir}/nginx-error.log;
events {{ worker_connections 512; }}
http {{
  access_log off;
  client_body_temp_path {self.dir}/body;
  proxy_temp_path {self.dir}/proxy;
  fastcgi_temp_path {self.dir}/fastcgi;
  uwsgi_temp_path {self.dir}/uwsgi;
  scgi_temp_path {self.dir}/scgi;
  upstream hub {{
{upstreams}
    keepalive 32;
  }}
  server {{
    listen 127.0.0.1:{self.proxy_port} ssl;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    # Slow clients wait here, not on the service's workers: the whole request is read
    # (headers and body) before it is passed on.
    client_header_timeout 10s;
    client_body_timeout 10s;
    client_max_body_size 1m;
    proxy_request_buffering on;
    location / {{
      proxy_pass http://hub;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host $host;
      proxy_set_header X-Forwarded-For $remote_addr;
      # A write is never sent twice by the proxy (nginx's default for POST/PATCH): the
      # client repeats it with its Idempotency-Key instead.
      proxy_next_upstream error timeout;
    }}
  }}
}}
""")
        self.spawn(as_service_user(["nginx", "-p", self.dir, "-e", f"{self.dir}/nginx-error.log", "-c", conf]),
                   "nginx.out")
        wait_for_port(self.proxy_port)

    # --- stop ----------------------------------------------------------------------
    def stop(self):
        for p in reversed(self.children):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in self.children:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        try:
            self.psql(self.url, f"DROP DATABASE IF EXISTS {self.db} WITH (FORCE)")
        except subprocess.CalledProcessError:
            pass
        if os.environ.get("ZELMORA_KEEP_CLUSTER_DIR"):
            print("left in", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def kill(self, i):
        os.killpg(self.serves[i].pid, signal.SIGKILL)
        self.serves[i].wait()

    # --- clients -------------------------------------------------------------------
    def proxy(self):
        ctx = ssl.create_default_context(cafile=self.cert)
        return Client(http.client.HTTPSConnection("127.0.0.1", self.proxy_port, context=ctx, timeout=30))

    def process(self, i):
        return Client(http.client.HTTPConnection("127.0.0.1", self.ports[i], timeout=30))


def wait_for_port(port, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"nothing listens on {port}")


def get_status(host, port, path):
    c = http.client.HTTPConnection(host, port, timeout=5)
    c.request("GET", path)
    status = c.getresponse().status
    c.close()
    return status


class Client:
    def __init__(self, conn):
        self.conn = conn
        self.headers = {}

    def call(self, method, path, body=None, headers=None):
        h = {"Content-Type": "application/json", **self.headers, **(headers or {})}
        try:
            self.conn.request(method, path, json.dumps(body) if body is not None else None, h)
            r = self.conn.getresponse()
            data = r.read()
        except (OSError, http.client.HTTPException):
            self.conn.close()  # reconnects at the next call
            return 0, None
        try:
            return r.status, (json.loads(data) if data else None)
        except ValueError:
            return r.status, None

    def ok(self, method, path, body=None, headers=None, want=200):
        status, out = self.call(method, path, body, headers)
        if status != want:
            raise AssertionError(f"{method} {path}: {status} {out}")
        return out["data"] if out else None


def sign_in(client, mail):
    token = client.ok("POST", "/auth/login", {"email": mail, "password": PASSWORD})["token"]
    client.headers["Authorization"] = "Bearer " + token
    return token


def new_optica(client, name):
    created = client.ok("POST", "/opticas", {"nombre": name, "sucursalNombre": "Centro"}, want=201)
    client.headers["X-Optica-Id"] = created["optica"]["id"]
    client.headers["X-Sucursal-Id"] = created["sucursal"]["id"]
    return created


def stock_item(client, name, units):
    item = client.ok("POST", "/items", {"category_id": "cat-montura", "nombre": name, "codigo": name, "precio": 320})
    client.ok("POST", "/movements", {"itemId": item["id"], "tipo": "ingreso", "cantidad": units})
    return item["id"]


def sale_body(cliente, item):
    return {"clienteId": cliente, "items": [{"itemId": item, "cantidad": 1}],
            "lunas": {"tipo_foco": "Monofocal", "precio": 180}}


def like(template, client):
    c = client
    c.headers = dict(template.headers)
    return c


def check(condition, text):
    if not condition:
        raise AssertionError(text)
    print("ok:", text)


class Selling:
    """What counters selling at once did: sale ids answered 200, sales never answered,
    and each sale's time from its first try to its answer."""

    def __init__(self):
        self.acked, self.stuck, self.latencies = [], 0, []
        self.lock = threading.Lock()


def counters_sell(setups, seconds, keyed=False, meanwhile=None):
    """Each (client, patient, item) of `setups` sells a frame with lenses through its
    client until `seconds` pass. `keyed`: each sale carries its own action key and is
    repeated with it until answered 200 (a proxy error, a refused connection, a 409 while
    the first try runs), for at most 20 s; otherwise each sale is tried once.
    `meanwhile` runs on this thread while they sell (a kill)."""
    done = Selling()
    stop_at = time.time() + seconds

    def counter(n, c, cliente, item):
        acked, stuck, lat = [], 0, []
        i = 0
        while time.time() < stop_at:
            headers = {"Idempotency-Key": f"carga-{os.getpid()}-{n}-{i}:{random.getrandbits(64):x}"} if keyed else None
            i += 1
            started = time.perf_counter()
            deadline = time.time() + 20
            while True:
                status, out = c.call("POST", "/gafas", sale_body(cliente, item), headers)
                if status == 200:
                    acked.append(out["data"]["id"])
                    break
                if not keyed or time.time() > deadline:
                    stuck += 1
                    break
                time.sleep(0.05)
            lat.append(time.perf_counter() - started)
        with done.lock:
            done.acked += acked
            done.stuck += stuck
            done.latencies += lat

    threads = [threading.Thread(target=counter, args=(n, *s)) for n, s in enumerate(setups)]
    [t.start() for t in threads]
    if meanwhile:
        meanwhile()
    [t.join() for t in threads]
    return done


def sell_under_load(cluster, owner, cliente, item, counters, seconds, kill_at=None, kill_index=2):
    """Counters sell through the proxy, each sale repeated with its key until answered;
    one process killed `kill_at` seconds in. Returns (acknowledged sale ids, actions
    never acknowledged)."""
    def kill():
        time.sleep(kill_at)
        cluster.kill(kill_index)

    setups = [(like(owner, cluster.proxy()), cliente, item) for _ in range(counters)]
    done = counters_sell(setups, seconds, keyed=True, meanwhile=kill if kill_at is not None else None)
    return done.acked, done.stuck


def sales_of(cluster, cliente):
    """Sales of the patient, read straight from PostgreSQL (test values only)."""
    total = 0
    for schema in cluster.psql(cluster.direct, "SELECT schema_name FROM zelmora_hub.opticas").split():
        total += int(cluster.psql(cluster.direct, f"SELECT count(*) FROM {schema}.gafas WHERE cliente_id = '{cliente}'"))
    return total


def mode_test(cluster, seconds=4.0, rounds=1):
    owner = cluster.proxy()
    sign_in(owner, "ana@sol.pe")
    new_optica(owner, "Óptica Sol")
    cliente = owner.ok("POST", "/clientes", {"nombre": "Lucía", "apellido": "Quispe", "telefono": "987654321"})["id"]
    item = stock_item(owner, "M-1", 100000)
    sale = owner.ok("POST", "/gafas", sale_body(cliente, item))
    check(sale["id"], "a sale through nginx (TLS) + three processes + PgBouncer")

    counters = [like(owner, cluster.process(i)) for i in range(3)]
    for i, c in enumerate(counters):
        c.ok("GET", f"/gafas/{sale['id']}")
    check(True, "the session and the sale read back on each of the three processes")

    before = sales_of(cluster, cliente)
    key = {"Idempotency-Key": f"repetida:{random.getrandbits(64):x}"}
    first = counters[0].ok("POST", "/gafas", sale_body(cliente, item), key)
    again = counters[1].ok("POST", "/gafas", sale_body(cliente, item), key)
    third = counters[2].ok("POST", "/gafas", sale_body(cliente, item), key)
    check(first["id"] == again["id"] == third["id"] and sales_of(cluster, cliente) == before + 1,
          "a write repeated with its key on two other processes answers the first sale, applied once")

    for r in range(3):
        frame = stock_item(owner, f"ULTIMA-{r}", 1)
        results = [None, None]
        gate = threading.Barrier(2)

        def sell(n):
            gate.wait()
            results[n] = counters[n].call("POST", "/gafas", sale_body(cliente, frame))[0]

        ts = [threading.Thread(target=sell, args=(n,)) for n in range(2)]
        [t.start() for t in ts]
        [t.join() for t in ts]
        check(results.count(200) == 1 and all(400 <= r < 500 for r in results if r != 200),
              f"round {r + 1}: the last frame sold from two counters on two processes: exactly one sale {results}")

    connections = int(cluster.psql(cluster.direct,
                                   f"SELECT count(*) FROM pg_stat_activity WHERE datname = '{cluster.db}'"
                                   " AND application_name <> 'psql'"))
    check(connections <= 7, f"PgBouncer holds {connections} server connections for 3 processes x 4 clients")

    for n in range(rounds):
        if cluster.serves[2].poll() is not None:
            cluster.start_serve(2)
        before = sales_of(cluster, cliente)
        acked, stuck = sell_under_load(cluster, owner, cliente, item, 6, seconds, kill_at=seconds / 3)
        after = sales_of(cluster, cliente)
        missing = [g for g in acked if owner.call("GET", f"/gafas/{g}")[0] != 200]
        print(f"load {n + 1}: {len(acked)} sales acknowledged, {stuck} never answered, stored {after - before}")
        check(not missing and len(set(acked)) == len(acked),
              "one process killed mid-load: every acknowledged sale is stored, none twice")
        check(len(acked) <= after - before <= len(acked) + stuck,
              "no sale applied twice (stored = acknowledged + at most the unanswered)")


def mode_elevation(cluster):
    owner = cluster.proxy()
    sign_in(owner, "ana@sol.pe")
    new_optica(owner, "Óptica Sol")
    one, two = like(owner, cluster.process(0)), like(owner, cluster.process(1))
    staff = one.ok("GET", "/staff")[0]["id"]
    one.ok("POST", "/auth/pin", {"pin": "2468"}, {"X-Actor-Id": staff})
    grant = one.ok("POST", "/auth/elevate", {"staffId": staff, "pin": "2468"})["token"]
    elevated = {"X-Elevation-Token": grant}
    # With the PIN switch on, the owner's reads need the elevation (off, anyone reads).
    one.ok("PATCH", "/opticas/current", {"require_pin": 1}, elevated)
    check(two.call("GET", "/audit")[0] == 403, "without the elevation the owner's reads are refused")
    check(two.call("GET", "/audit", None, elevated)[0] == 200, "an elevation made on one process is honoured on another")
    two.ok("POST", "/auth/bloquear", None, elevated)
    check(one.call("GET", "/audit", None, elevated)[0] == 403, "bloquear on one process ends it on the other")


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def mode_measure(cluster, seconds=10.0):
    # One more process straight to PostgreSQL, with the three's connections together.
    direct_port = free_port()
    cluster.spawn([cluster.zelmora, "hub", "serve", "--listen", f"127.0.0.1:{direct_port}", "--connections", "12",
                   "--database", cluster.direct], "direct.log")
    wait_for_port(direct_port)
    owner = cluster.proxy()
    sign_in(owner, "ana@sol.pe")
    rows = []
    for label, make in (("one process straight to PostgreSQL",
                         lambda: Client(http.client.HTTPConnection("127.0.0.1", direct_port, timeout=30))),
                        ("nginx (TLS) + 3 processes + PgBouncer", cluster.proxy)):
        # Eight counters, each of its own óptica (a chain's shops), and eight of one óptica.
        for shared in (False, True):
            if shared:
                new_optica(owner, f"Compartida {label}")
            cl = owner.ok("POST", "/clientes", {"nombre": "Lucía", "apellido": "Quispe"})["id"] if shared else None
            it = stock_item(owner, f"M-{label}", 10 ** 6) if shared else None
            setups = []
            for n in range(8):
                c = like(owner, make())
                if not shared:
                    new_optica(c, f"Óptica {n} {label}")
                    cli = c.ok("POST", "/clientes", {"nombre": "Lucía", "apellido": "Quispe"})["id"]
                    setups.append((c, cli, stock_item(c, f"M-{n}", 10 ** 6)))
                else:
                    setups.append((c, cl, it))
            done = counters_sell(setups, seconds)
            lat = done.latencies
            rows.append((label, "8 counters of one óptica" if shared else "8 counters, one óptica each",
                         len(done.acked) / seconds, 1000 * percentile(lat, 0.5), 1000 * percentile(lat, 0.99)))
            print(f"{rows[-1][0]}, {rows[-1][1]}: {rows[-1][2]:.1f} sales/s, p50 {rows[-1][3]:.1f} ms, "
                  f"p99 {rows[-1][4]:.1f} ms", flush=True)

    # Sign-in flood: 8 clients signing in as fast as they can, through the proxy.
    other = cluster.proxy()
    sign_in(other, "beto@luna.pe")
    new_optica(other, "Óptica Luna")
    cli = other.ok("POST", "/clientes", {"nombre": "Ana", "apellido": "Paz"})["id"]
    itm = stock_item(other, "L-1", 10 ** 6)

    def probe(seconds, flood):
        stop_at = time.time() + seconds
        health, health_proxy, sales, signins = [], [], [], [0]

        def flooder():
            c = cluster.proxy()
            while time.time() < stop_at:
                c.call("POST", "/auth/login", {"email": "ana@sol.pe", "password": PASSWORD})
                signins[0] += 1

        def health_probe():
            h = Client(http.client.HTTPConnection("127.0.0.1", cluster.admin_ports[0], timeout=30))
            while time.time() < stop_at:
                t = time.perf_counter()
                h.call("GET", "/health")
                health.append(time.perf_counter() - t)
                time.sleep(0.02)

        def health_probe_proxy():
            h = cluster.proxy()
            while time.time() < stop_at:
                t = time.perf_counter()
                h.call("GET", "/health")
                health_proxy.append(time.perf_counter() - t)
                time.sleep(0.02)

        def seller():
            sales.extend(counters_sell([(like(other, cluster.proxy()), cli, itm)], seconds).latencies)

        ts = [threading.Thread(target=f) for f in [health_probe, health_probe_proxy, seller] + ([flooder] * 8 if flood else [])]
        [t.start() for t in ts]
        [t.join() for t in ts]
        return (1000 * percentile(health, 0.99), 1000 * percentile(health_proxy, 0.99), 1000 * percentile(sales, 0.99),
                signins[0] / seconds)

    quiet = probe(seconds, False)
    loud = probe(seconds, True)
    print(f"unloaded: /health (admin listener) p99 {quiet[0]:.1f} ms, /health through the proxy p99 {quiet[1]:.1f} ms, "
          f"another óptica's sale p99 {quiet[2]:.1f} ms")
    print(f"sign-in flood of 8 clients ({loud[3]:.1f} sign-ins/s): /health (admin listener) p99 {loud[0]:.1f} ms, "
          f"/health through the proxy p99 {loud[1]:.1f} ms, another óptica's sale p99 {loud[2]:.1f} ms "
          f"({loud[2] / quiet[2]:.2f}x unloaded)")

    # The bench rows (measure, goal, figure, met), also appended to ZELMORA_BENCH_TABLE
    # when set, as the other benchmarks do (scripts/bench prints them in one table).
    table = []
    for shared in ("8 counters, one óptica each", "8 counters of one óptica"):
        direct = next(r for r in rows if r[1] == shared and r[0].startswith("one process"))
        spread = next(r for r in rows if r[1] == shared and not r[0].startswith("one process"))
        table.append((f"hub: {shared}, proxy + 3 processes + PgBouncer / one process direct",
                      "≥ 1.00×", f"{spread[2]:.1f} / {direct[2]:.1f} sales/s = {spread[2] / direct[2]:.2f}×",
                      spread[2] >= direct[2]))
    table.append(("hub: /health p99 (admin listener) under a sign-in flood of 8", "≤ 50 ms",
                  f"{loud[0]:.1f} ms (unloaded {quiet[0]:.1f} ms)", loud[0] <= 50))
    table.append(("hub: /health p99 through the proxy under a sign-in flood of 8", "(reported)",
                  f"{loud[1]:.1f} ms (unloaded {quiet[1]:.1f} ms)", True))
    table.append(("hub: another óptica's sale p99 under a sign-in flood of 8", "≤ 2.00× unloaded",
                  f"{loud[2]:.1f} / {quiet[2]:.1f} ms = {loud[2] / quiet[2]:.2f}×", loud[2] <= 2 * quiet[2]))
    print("\n== medida, objetivo, cifra, cumplido")
    for measure, goal, figure, met in table:
        print(f"{measure}\t{goal}\t{figure}\t{'sí' if met else 'NO'}")
    if os.environ.get("ZELMORA_BENCH_TABLE"):
        with open(os.environ["ZELMORA_BENCH_TABLE"], "a") as f:
            for measure, goal, figure, met in table:
                f.write(f"{measure}\t{goal}\t{figure}\t{'sí' if met else 'NO'}\n")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    zelmora, url_file, mode = sys.argv[1:]
    try:
        url = open(url_file).read().strip()
    except OSError:
        url = ""
    url = os.environ.get("ZELMORA_TEST_PG_URL", url)
    missing = [t for t in ("nginx", "pgbouncer", "openssl", "psql") if shutil.which(t) is None]
    if not url or missing:
        print("skipped: no cluster" if not url else "skipped: missing " + ", ".join(missing))
        return SKIP
    cluster = Cluster(zelmora, url)
    try:
        cluster.start()
        if mode == "test":
            mode_test(cluster)
        elif mode == "campaign":
            mode_test(cluster, seconds=float(os.environ.get("ZELMORA_CLUSTER_SECONDS", "30")), rounds=2)
        elif mode == "elevation":
            mode_elevation(cluster)
        elif mode == "measure":
            mode_measure(cluster, seconds=float(os.environ.get("S", "10")))
        else:
            print("unknown mode", mode)
            return 2
    except AssertionError as e:
        print("FAILED:", e)
        for name in sorted(os.listdir(cluster.dir)):
            if name.endswith(".log") and name.startswith("serve"):
                print(f"--- {name} (end)")
                print("".join(open(os.path.join(cluster.dir, name)).readlines()[-15:]))
        return 1
    finally:
        cluster.stop()
    print(f"hub-cluster {mode}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
