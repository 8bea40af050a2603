// The page and the core name the same operations: every name the core's table holds
// has its function in the typed client and the page calls no name the core lacks. The
// host's own calls (the client store, the start-up decision, the backend switch) are
// answered outside that table (by the facade), so those names must be found in the
// core's api sources.
import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const repo = path.resolve(__dirname, '../../..');
const read = (file: string) => readFileSync(path.join(repo, file), 'utf8');

function coreOperationNames(): string[] {
  const text = read('api/operation_names.cpp');
  const body = text.slice(text.indexOf('names = {'), text.indexOf('};', text.indexOf('names = {')));
  return [...body.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
}

// Every `op<…>('name')` and `send('name', …)` of the typed client.
function pageOperationNames(): string[] {
  return readdirSync(__dirname)
    .filter((f) => f.endsWith('.ts') && !f.endsWith('.test.ts') && f !== 'fake.ts')
    .flatMap((f) => {
      const text = readFileSync(path.join(__dirname, f), 'utf8');
      return [...text.matchAll(/\bop<[^]*?>\('([^']+)'\)|\bsend\('([^']+)'/g)].map((m) => m[1] ?? m[2]);
    });
}

const isHostName = (name: string) => name.includes('.');

describe('operation names', () => {
  const core = coreOperationNames();
  const page = pageOperationNames();

  it('reads both lists', () => {
    expect(core.length).toBeGreaterThan(50);
    expect(page).toContain('createGafa');
    expect(page).toContain('store.get');
  });

  it('names each operation once on each side', () => {
    expect(core.length).toBe(new Set(core).size);
    const typed = page.filter((n) => !n.startsWith('store.'));
    expect(typed.length).toBe(new Set(typed).size);
  });

  it('has a typed function for every operation of the core, and none the core lacks', () => {
    const pageOps = [...new Set(page.filter((n) => !isHostName(n)))].sort();
    expect(pageOps).toEqual([...core].sort());
  });

  it('calls only host operations the core answers', () => {
    const api = readdirSync(path.join(repo, 'api'))
      .filter((f) => f.endsWith('.cpp') && !f.endsWith('_test.cpp'))
      .map((f) => read(`api/${f}`))
      .join('\n');
    const missing = [...new Set(page.filter(isHostName))].filter((n) => !api.includes(`"${n}"`));
    expect(missing).toEqual([]);
  });
});
