// The accent folding of searches, as the core does it (domain/text.h foldAccents):
// á é í ó ú ü ñ and their capitals become the plain letter of the same case; every other
// character stays. Searches compare folded texts; stored and shown texts keep accents.
const FOLD: Record<string, string> = {
  á: 'a', Á: 'A', é: 'e', É: 'E', í: 'i', Í: 'I', ó: 'o', Ó: 'O', ú: 'u', Ú: 'U', ü: 'u', Ü: 'U', ñ: 'n', Ñ: 'N',
};

export function foldAccents(text: string): string {
  return text.replace(/[áÁéÉíÍóÓúÚüÜñÑ]/g, (c) => FOLD[c]);
}

// A text as the page's own list filters compare it: accents and letter case folded.
export function searchKey(text: string | null | undefined): string {
  return foldAccents(text ?? '').toLowerCase();
}
