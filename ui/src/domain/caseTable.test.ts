// The table of cases shared with the C++ core (domain/testdata/*.json): the same
// rows run against both implementations, so money, dates, names and item display
// never disagree between the page and the core.
import { describe, expect, it } from 'vitest';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import * as domain from './index';

const dir = path.resolve(__dirname, '../../../domain/testdata');

interface Row {
  fn: string;
  args: unknown[];
  expect?: unknown;
  throws?: string;
  matches?: string;
  note?: string;
}

function localInstant(text: string): Date {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{3}))?)?$/.exec(text);
  if (!m) throw new Error(`bad $local ${text}`);
  return new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +(m[6] ?? 0), +(m[7] ?? 0));
}

function decode(v: unknown): unknown {
  if (Array.isArray(v)) return v.map(decode);
  if (v && typeof v === 'object') {
    const o = v as Record<string, unknown>;
    const keys = Object.keys(o);
    if (keys.length === 1) {
      if ('$num' in o) return Number(o.$num);
      if ('$undefined' in o) return undefined;
      if ('$instant' in o) return new Date(o.$instant as string);
      if ('$local' in o) return localInstant(o.$local as string);
      if ('$localIso' in o) return localInstant(o.$localIso as string).toISOString();
    }
    return Object.fromEntries(keys.map((k) => [k, decode(o[k])]));
  }
  return v;
}

// Helpers whose arguments need shaping for TypeScript.
const adapters: Record<string, (...args: unknown[]) => unknown> = {
  groupByDay: (list, field, now) =>
    domain.groupByDay(list as Record<string, string>[], (x) => x[field as string], now as Date),
};

// Helpers the page does not carry (validators, roles): the core runs those rows.
const CORE_ONLY = new Set([
  'canSeePurchasePrice', 'capabilitiesOf', 'hasCapability', 'isOwner', 'isRole',
]);

function normalise(v: unknown): unknown {
  if (v === undefined) return null;
  if (v instanceof Date) return { $time: v.getTime() };
  if (Array.isArray(v)) return v.map(normalise);
  if (v && typeof v === 'object') {
    const o = v as Record<string, unknown>;
    return Object.fromEntries(Object.keys(o).sort().map((k) => [k, normalise(o[k])]));
  }
  if (typeof v === 'number' && Object.is(v, -0)) return 0;
  return v;
}

const tables = existsSync(dir)
  ? readdirSync(dir)
      .filter((f) => f.endsWith('.json') && f !== 'validation.json')
      .map((f) => ({ file: f, data: JSON.parse(readFileSync(path.join(dir, f), 'utf8')) }))
      .filter((t) => Array.isArray(t.data.cases))
  : [];

describe('shared table of cases', () => {
  it('is present', () => {
    expect(tables.length).toBeGreaterThan(0);
  });

  for (const { file, data } of tables) {
    const rows = (data.cases as Row[]).filter((r) => !CORE_ONLY.has(r.fn));
    describe(file, () => {
      it.each(rows.map((r, i) => [`${r.fn} #${i}${r.note ? ` (${r.note})` : ''}`, r] as const))('%s', (_name, row) => {
        const fn = adapters[row.fn] ?? (domain as Record<string, unknown>)[row.fn];
        expect(typeof fn, `the page lacks ${row.fn}`).toBe('function');
        const call = () => (fn as (...a: unknown[]) => unknown)(...(decode(row.args) as unknown[]));
        if (row.throws !== undefined) {
          expect(call).toThrow(row.throws);
        } else if (row.matches !== undefined) {
          expect(String(call())).toMatch(new RegExp(`^(?:${row.matches})$`));
        } else {
          expect(normalise(call())).toEqual(normalise(decode(row.expect)));
        }
      });
    });
  }
});
