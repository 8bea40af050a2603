// Runs the browser tests: node's test runner over the listed files (it takes file
// names, not globs). Fails at once, with the reason, when the executable is missing.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { zelmoraBinary } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
try {
  zelmoraBinary();
} catch (e) {
  console.error(`e2e: ${e.message}`);
  process.exit(1);
}
const files = process.argv.slice(2).length
  ? process.argv.slice(2)
  : readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => path.join(here, f));
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
