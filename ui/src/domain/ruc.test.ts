import { describe, expect, it } from 'vitest';
import { checkRuc, RUC_NO_VALIDO, RUC_ONCE_DIGITOS, RUC_SOLO_DIGITOS } from './ruc';
import { saleNoteNumber } from './sale';

describe('RUC', () => {
  it.each([
    ['20100070970', { ruc: '20100070970' }],
    ['20 100 070 970', { ruc: '20100070970' }],
    ['10-46938725-4', { ruc: '10469387254' }],
    ['', { ruc: '' }],
    ['2010007097', { error: RUC_ONCE_DIGITOS }],
    ['201000709701', { error: RUC_ONCE_DIGITOS }],
    ['20100070971', { error: RUC_NO_VALIDO }],
    ['30100070970', { error: RUC_NO_VALIDO }],
    ['2010007097O', { error: RUC_SOLO_DIGITOS }],
  ])('%s', (text, want) => {
    expect(checkRuc(text)).toEqual(want);
  });
});

describe('sale note number', () => {
  it('pads the running number to six digits and falls back to the id', () => {
    expect(saleNoteNumber({ id: 'x', numero: 123 })).toBe('000123');
    expect(saleNoteNumber({ id: 'x', numero: 1234567 })).toBe('1234567');
    expect(saleNoteNumber({ id: '3f2a9c1b-77aa', numero: null })).toBe('3F2A9C1B');
  });
});
