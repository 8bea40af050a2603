// The real multi-shop service for browser tests and benchmarks: a throwaway PostgreSQL
// cluster (scripts/pg-cluster, Debian's server), its database migrated, an account, and
// `zelmora hub serve` on a free loopback port.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { zelmoraBinary } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pgCluster = path.join(here, '..', '..', 'scripts', 'pg-cluster');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function zelmora(args, env, input) {
  const r = spawnSync(zelmoraBinary(), args, { env: { ...process.env, ...env }, input, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`zelmora ${args.join(' ')}: código ${r.status}\n${r.stdout}\n${r.stderr}`);
}

// A new database for the service in the cluster at `adminUrl`, migrated, with one
// account. `drop` removes it.
export function serviceDatabaseIn(adminUrl, { email, password, nombre }) {
  const name = `zelmora_hub_${process.pid}_${Math.floor(Math.random() * 1e9)}`;
  const psql = (sql) => {
    const r = spawnSync('psql', ['-q', adminUrl, '-c', sql], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`psql: ${r.stderr}`);
  };
  psql(`CREATE DATABASE ${name}`);
  const url = `${adminUrl.slice(0, adminUrl.lastIndexOf('/'))}/${name}`;
  const drop = () => psql(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);
  try {
    zelmora(['hub', 'migrate'], { ZELMORA_HUB_DATABASE: url });
    zelmora(['hub', 'account', 'add', email, ...(nombre ? ['--nombre', nombre] : [])], { ZELMORA_HUB_DATABASE: url }, `${password}\n`);
    return { url, drop };
  } catch (e) {
    drop();
    throw e;
  }
}

// The service's database with one account: in the test run's cluster when there is one
// (ZELMORA_TEST_PG_URL), else in a cluster started here and removed by `stop`. Resolves
// to null when the PostgreSQL server is not installed (the caller skips).
export function startServiceDatabase(account) {
  if (process.env.ZELMORA_TEST_PG_URL) {
    const db = serviceDatabaseIn(process.env.ZELMORA_TEST_PG_URL, account);
    return { url: db.url, stop: db.drop };
  }
  const state = mkdtempSync(path.join(os.tmpdir(), 'zelmora-pg-'));
  const started = spawnSync(pgCluster, ['start', state], { encoding: 'utf8' });
  if (started.status === 77) {
    rmSync(state, { recursive: true, force: true });
    return null;
  }
  if (started.status !== 0) throw new Error(`pg-cluster start: ${started.stderr}`);
  const stop = () => {
    spawnSync(pgCluster, ['stop', state], { encoding: 'utf8' });
    rmSync(state, { recursive: true, force: true });
  };
  try {
    const db = serviceDatabaseIn(readFileSync(path.join(state, 'url'), 'utf8').trim(), account);
    return { url: db.url, stop };
  } catch (e) {
    stop();
    throw e;
  }
}

// `zelmora hub serve` on a free port; resolves once /health answers. `stop` sends
// SIGTERM and resolves with the exit code.
export async function startHub(databaseUrl, extraArgs = []) {
  const env = { ...process.env, ZELMORA_HUB_DATABASE: databaseUrl };
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    const child = spawn(zelmoraBinary(), ['hub', 'serve', '--listen', `127.0.0.1:${port}`, ...extraArgs], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (c) => (output += c));
    child.stderr.on('data', (c) => (output += c));
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100 && child.exitCode === null; i++) {
      if (await fetch(`${url}/health`).then((r) => r.ok, () => false)) {
        return {
          url,
          output: () => output,
          stop: () =>
            new Promise((done) => {
              if (child.exitCode !== null) return done(child.exitCode);
              child.once('exit', (code) => done(code));
              child.kill('SIGTERM');
            }),
        };
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    child.kill('SIGKILL');
  }
  throw new Error(`zelmora hub serve no arrancó`);
}
