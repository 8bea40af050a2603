// The page's layering, as a lint rule over every relative import (static, re-export
// and dynamic): screens are composed by the shell at the route level and share pieces
// only through common/, so no screen reaches into another; common/, print/ and start/
// never import screens; the operation client (ipc/) knows nothing of the interface;
// the display helpers (domain/) import nothing outside themselves; and test helpers
// (testing/, the fake client) never end up in a production file.
import path from 'node:path';

const SRC = path.resolve(import.meta.dirname, '../src');

// "screens/ventas" for a screen's files, the top folder otherwise, null outside src/.
function areaOf(file) {
  const rel = path.relative(SRC, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  const parts = rel.split(path.sep);
  if (parts.length === 1) return '';
  return parts[0] === 'screens' && parts.length > 2 ? `screens/${parts[1]}` : parts[0];
}

const isTestFile = (file) => /\.test\.(ts|tsx)$/.test(file) || areaOf(file) === 'testing';
const isTestHelper = (target) => areaOf(target) === 'testing' || /\/ipc\/fake(\.ts)?$/.test(target);

const INTERFACE = ['screens', 'shell', 'start', 'common', 'print'];

// Why `from` may not import `to`, or null when it may.
function refusal(from, to) {
  const a = areaOf(from);
  const b = areaOf(to);
  if (a === null || b === null) return null;
  const aScreen = a.startsWith('screens/');
  const bScreen = b.startsWith('screens/');
  if (aScreen && bScreen && a !== b) return `${a} no importa otra pantalla (${b}); lo compartido vive en common/`;
  if (bScreen && ['common', 'print', 'start', 'ipc', 'domain'].includes(a)) return `${a}/ no importa pantallas (${b})`;
  if (a === 'ipc' && INTERFACE.includes(b.split('/')[0])) return `ipc/ no conoce la interfaz (${b})`;
  if (a === 'domain' && b !== 'domain') return `domain/ no importa nada fuera de sí (${b || 'src'})`;
  if (!isTestFile(from) && isTestHelper(to)) return `un archivo de producción no importa ayudas de prueba (${path.relative(SRC, to)})`;
  return null;
}

const rule = {
  meta: {
    type: 'problem',
    docs: { description: 'Keeps the folders of the page in their layers' },
    schema: [],
    messages: { refused: '{{why}}' },
  },
  create(context) {
    const file = context.filename;
    const check = (node) => {
      if (!node || node.type !== 'Literal' || typeof node.value !== 'string' || !node.value.startsWith('.')) return;
      const why = refusal(file, path.resolve(path.dirname(file), node.value));
      if (why) context.report({ node, messageId: 'refused', data: { why } });
    };
    return {
      ImportDeclaration: (n) => check(n.source),
      ExportNamedDeclaration: (n) => check(n.source),
      ExportAllDeclaration: (n) => check(n.source),
      ImportExpression: (n) => check(n.source),
    };
  },
};

export default { rules: { 'import-boundaries': rule } };
