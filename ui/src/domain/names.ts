// Names of persons: split and joined with single blanks.

export interface NameLike {
  nombre?: string | null;
  apellido?: string | null;
}

function cut(text: string | null | undefined): [string, string] {
  const t = (text ?? '').trim();
  const at = t.search(/\s/);
  if (at < 0) return [t, ''];
  return [t.slice(0, at), t.slice(at + 1).trim()];
}

export function splitFullName(text: string | null | undefined): { nombre: string; apellido: string } {
  const [nombre, apellido] = cut(text);
  return { nombre, apellido };
}

export function splitApellidos(text: string | null | undefined): { primer: string; segundo: string } {
  const [primer, segundo] = cut(text);
  return { primer, segundo };
}

export function joinWords(...words: (string | null | undefined)[]): string {
  return words
    .map((w) => (w ?? '').trim())
    .filter((w) => w !== '')
    .join(' ');
}

export function fullName(person: NameLike | null | undefined): string {
  return joinWords(person?.nombre, person?.apellido);
}

export function fullNameApellidoFirst(person: NameLike | null | undefined): string {
  return joinWords(person?.apellido, person?.nombre);
}
