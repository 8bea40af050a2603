import { describe, expect, it } from 'vitest';

import { frameLineCheck } from './newSaleRules';

describe('frameLineCheck', () => {
  it.each([
    [2, null],
    [1, null],
    [0, 'Solo hay 0 de Oakley OX8046'],
    [-1, 'Solo hay 0 de Oakley OX8046 (faltan 1)'],
    [-3, 'Solo hay 0 de Oakley OX8046 (faltan 3)'],
  ])('stock %s', (stock, message) => {
    const result = frameLineCheck({ nombre: 'Oakley OX8046', plantilla: 'montura', stock_actual: stock });
    expect(result?.message ?? null).toBe(message);
  });
});
