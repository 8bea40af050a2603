// Layering of the page: shared elements and the operation client never reach into
// screens, and the operation client knows nothing of the interface at all; and no
// production module imports itself through others (a circle makes the order in which
// modules run depend on which one is loaded first, and hides which one is the base).
import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const src = path.resolve(__dirname, '..');

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? files(full) : /\.(ts|tsx)$/.test(name) ? [full] : [];
  });
}

function importsOf(file: string): string[] {
  const text = readFileSync(file, 'utf8');
  return [...text.matchAll(/(?:import|export)[^'"]*from\s+['"]([^'"]+)['"]/g)].map((m) => m[1]);
}

function offenders(folder: string, forbidden: RegExp): string[] {
  return files(path.join(src, folder)).flatMap((file) =>
    importsOf(file)
      .filter((spec) => spec.startsWith('.'))
      .map((spec) => path.relative(src, path.resolve(path.dirname(file), spec)))
      .filter((target) => forbidden.test(target))
      .map((target) => `${path.relative(src, file)} → ${target}`),
  );
}

// The production module a relative import names (with its extension), or null.
function resolved(from: string, spec: string): string | null {
  const base = path.resolve(path.dirname(from), spec);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts')]) {
    if (statSync(candidate, { throwIfNoEntry: false })?.isFile()) return candidate;
  }
  return null;
}

// Every import circle among production modules (static, type-only, re-exports and
// dynamic imports alike), each as "a → b → a".
function importCircles(): string[] {
  const modules = files(src).filter((f) => !/\.test\.tsx?$/.test(f) && !f.includes(`${path.sep}testing${path.sep}`));
  const edges = new Map<string, string[]>();
  for (const file of modules) {
    const text = readFileSync(file, 'utf8');
    const specs = [...text.matchAll(/(?:import|export)[^'"]*from\s+['"](\.[^'"]+)['"]|import\(\s*['"](\.[^'"]+)['"]\s*\)/g)].map((m) => m[1] ?? m[2]);
    edges.set(file, specs.map((spec) => resolved(file, spec)).filter((t): t is string => t !== null));
  }
  const circles: string[] = [];
  const done = new Set<string>();
  const visit = (file: string, trail: string[]) => {
    const at = trail.indexOf(file);
    if (at >= 0) {
      circles.push([...trail.slice(at), file].map((f) => path.relative(src, f)).join(' → '));
      return;
    }
    if (done.has(file)) return;
    for (const next of edges.get(file) ?? []) visit(next, [...trail, file]);
    done.add(file);
  };
  for (const file of modules) visit(file, []);
  return circles;
}

describe('import rules', () => {
  it('no production module imports itself through others', () => {
    expect(importCircles()).toEqual([]);
  });

  it('common/ does not import screens', () => {
    expect(offenders('common', /^screens\//)).toEqual([]);
  });
  it('ipc/ imports neither screens nor any interface folder', () => {
    expect(offenders('ipc', /^(screens|shell|start|common)\//)).toEqual([]);
  });
  it('domain/ imports nothing outside itself', () => {
    expect(offenders('domain', /^(?!domain\/)/)).toEqual([]);
  });
});
