// What an empty list says when a search found nothing: it names the text typed, so the
// person sees the search failed (not that the shop is empty) and what to retype.
export const nadieCoincide = (q: string) => `Nadie coincide con «${q}».`;
export const ningunaVentaCoincide = (q: string) => `Ninguna venta coincide con «${q}».`;
export const ningunArticuloCoincide = (q: string) => `Ningún artículo coincide con «${q}».`;
export const nadaCoincide = (q: string) => `Nada coincide con «${q}».`;
