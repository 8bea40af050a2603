// Layering of the page: shared elements and the operation client never reach into
// screens, and the operation client knows nothing of the interface at all.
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

describe('import rules', () => {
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
