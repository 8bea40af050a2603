import { describe, expect, it } from 'vitest';
import { effectiveBindings, formatBinding, parseOverrides, resolvePress, type KeyPress } from './shortcuts';

const press = (key: string, mods: Partial<KeyPress> = {}, target?: EventTarget): KeyPress => ({
  key, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, target, ...mods,
});

describe('stored overrides', () => {
  it.each([
    ['not json', {}],
    ['[1,2]', {}],
    ['null', {}],
    ['{"catalog.new": null}', { 'catalog.new': null }],
    ['{"nav.ventas": {"key": "V", "alt": true}}', { 'nav.ventas': { key: 'v', alt: true } }],
    ['{"nav.ventas": {"key": "V", "alt": "true"}}', {}],
    ['{"nav.ventas": {"key": ""}}', {}],
    ['{"nav.ventas": {"key": "F2", "shift": false}}', { 'nav.ventas': { key: 'F2' } }],
    ['{"otro": {"key": "x"}}', {}],
  ])('parseOverrides(%s)', (stored, want) => expect(parseOverrides(stored)).toEqual(want));

  it('shows an upper-case override as Alt+V', () => {
    const b = effectiveBindings(parseOverrides('{"nav.ventas": {"key": "V", "alt": true}}'));
    expect(formatBinding(b['nav.ventas'], false)).toBe('Alt+V');
  });
});

describe('resolution', () => {
  const defaults = effectiveBindings({});
  const input = document.createElement('input');
  const select = document.createElement('select');
  const div = document.createElement('div');

  it.each([
    [press(',', { ctrlKey: true }), 'settings'],
    [press(',', { metaKey: true }), 'settings'],
    [press('2', { altKey: true }), 'nav.inventario'],
    [press('3', { altKey: true }), 'nav.ventas'],
    [press('1', { altKey: true }), 'nav.historial'],
    [press('/', { shiftKey: true }, div), 'search.focus'],
    [press('/', {}, input), null],
    [press('n', {}, div), 'catalog.new'],
    [press('N', { shiftKey: true }, div), null],
    [press('n', {}, input), null],
    [press('n', {}, select), null],
    [press('n', { ctrlKey: true }, div), null],
    [press('2'), null],
  ])('press %# resolves to %s', (p, want) => expect(resolvePress(p, defaults)).toBe(want));

  it('switches a shortcut off with null and lets the earlier one win a shared key', () => {
    expect(resolvePress(press('n', {}, div), effectiveBindings({ 'catalog.new': null }))).toBeNull();
    expect(resolvePress(press('/', {}, div), effectiveBindings({ 'catalog.new': { key: '/' } }))).toBe('search.focus');
  });
});

describe('display', () => {
  it.each([
    [{ key: ',', mod: true as const }, false, 'Ctrl+,'],
    [{ key: ',', mod: true as const }, true, '⌘,'],
    [{ key: 'k', mod: true as const, alt: true as const, shift: true as const }, false, 'Ctrl+Alt+Shift+K'],
    [{ key: 'k', mod: true as const, alt: true as const, shift: true as const }, true, '⌘⌥⇧K'],
    [{ key: ' ' }, false, 'Space'],
    [{ key: 'ArrowUp', alt: true as const }, false, 'Alt+ArrowUp'],
    [null, false, ''],
  ])('formatBinding %#', (b, apple, want) => expect(formatBinding(b, apple)).toBe(want));
});
