// The lint rule that keeps the folders in their layers, on a table of imports.
import { describe, expect, it } from 'vitest';
import { Linter } from 'eslint';
import path from 'node:path';
import boundaries from '../../eslint/importBoundaries.js';

const src = path.resolve(__dirname, '..');

function refused(file: string, spec: string): boolean {
  const linter = new Linter({ configType: 'flat' });
  const messages = linter.verify(
    `import { x } from '${spec}';\nexport const y = () => import('${spec}');\n`,
    [{ files: ['**/*.ts', '**/*.tsx'], plugins: { zelmora: boundaries }, rules: { 'zelmora/import-boundaries': 'error' } }],
    path.join(src, file),
  );
  const fatal = messages.filter((m) => m.fatal);
  if (fatal.length) throw new Error(fatal[0].message);
  // Both the static and the dynamic import are judged alike.
  expect(new Set(messages.map((m) => m.line)).size === 2 || messages.length === 0).toBe(true);
  return messages.length > 0;
}

describe('import boundaries (lint)', () => {
  it.each([
    ['screens/ventas/VentasScreen.tsx', './ventasRules', false],
    ['screens/ventas/VentasScreen.tsx', '../../common/Button', false],
    ['screens/ventas/VentasScreen.tsx', '../clientes/ClientesScreen', true],
    ['screens/clientes/clientes.test.tsx', '../ventas/VentasScreen', true],
    ['screens/ventas/VentasScreen.tsx', '../../testing/fixtures', true],
    ['screens/ventas/ventas.test.tsx', '../../testing/fixtures', false],
    ['screens/ventas/VentasScreen.tsx', '../../ipc/fake', true],
    ['common/sale/NewSaleDialog.tsx', '../../screens/ventas/VentasScreen', true],
    ['common/sale/NewSaleDialog.tsx', '../../shell/SucursalProvider', false],
    ['print/SaleTicket.tsx', '../screens/ventas/x', true],
    ['ipc/operations.ts', '../domain/records', false],
    ['ipc/operations.ts', '../common/Button', true],
    ['ipc/operations.ts', '../shell/queries', true],
    ['domain/sale.ts', '../ipc/operations', true],
    ['domain/sale.ts', './money', false],
    ['shell/routes.tsx', '../screens/ventas/VentasScreen', false],
  ])('%s importing %s: refused %s', (file, spec, expected) => {
    expect(refused(file, spec)).toBe(expected);
  });
});
