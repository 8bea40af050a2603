// The feed's reading rules against the table of cases the core runs too.
import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { AuditEvent } from './records';
import { AUDIT_KINDS, auditDetail, auditLabel, auditLink, auditMatchesKind, auditTitle } from './audit';

type Ev = Partial<AuditEvent>;
const table = JSON.parse(readFileSync(path.resolve(__dirname, '../../../domain/testdata/audit_feed.json'), 'utf8')) as {
  kinds: { id: string; label: string }[];
  labels: { entity_type: string; action: string; label: string }[];
  titles: { event: Ev; title: string }[];
  details: { event: Ev; detail: string }[];
  links: { event: Ev; link: string | null }[];
  filters: { event: Ev; shown: string[] }[];
  unknownKindsCountAsTodos: unknown[];
};

describe('activity feed rules (shared table)', () => {
  it('has the filter kinds in chip order', () => {
    expect(AUDIT_KINDS.map((k) => ({ id: k.value, label: k.label }))).toEqual(table.kinds);
  });
  it.each(table.labels)('label of $entity_type/$action', (row) => {
    expect(auditLabel(row.entity_type, row.action)).toBe(row.label);
  });
  it.each(table.titles)('title $title', (row) => {
    expect(auditTitle(row.event)).toBe(row.title);
  });
  it.each(table.details)('detail "$detail"', (row) => {
    expect(auditDetail(row.event)).toBe(row.detail);
  });
  it.each(table.links)('link $link', (row) => {
    expect(auditLink(row.event)).toBe(row.link);
  });
  it.each(table.filters)('$event.entity_type/$event.action shown under $shown', (row) => {
    const shown = table.kinds.map((k) => k.id).filter((k) => auditMatchesKind(row.event, k));
    expect(shown).toEqual(row.shown);
  });
  it('an unknown kind counts as "Todos"', () => {
    const sale = { entity_type: 'gafa', action: 'create' };
    const lock = { entity_type: 'staff', action: 'elevation_start' };
    for (const kind of table.unknownKindsCountAsTodos) {
      expect(auditMatchesKind(sale, kind)).toBe(true);
      expect(auditMatchesKind(lock, kind)).toBe(false);
    }
  });
});
