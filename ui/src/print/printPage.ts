// Printing a page of this program: the two paper layouts and the one call that prints.
//
// The page to print is a `.print-root` element next to the application (print.css hides
// everything else on paper). Before `window.print()` the paper is stated twice: as a CSS
// @page rule (what browsers follow) and as `data-print-paper="<width>x<height>"` in
// millimetres on the root element, which the desktop window reads to preset the system
// print dialog (its web view lays pages out on the dialog's paper, not on @page).
export type PrintLayout = 'a5' | 'rollo';

export interface Paper {
  widthMm: number;
  heightMm: number;
  marginMm: number;
}

export const LAYOUTS: readonly { value: PrintLayout; label: string }[] = [
  { value: 'a5', label: 'A5' },
  { value: 'rollo', label: 'Rollo 80 mm' },
];

const A5: Paper = { widthMm: 148, heightMm: 210, marginMm: 10 };
const ROLL_WIDTH_MM = 80;
const ROLL_MARGIN_MM = 3;
const MM_PER_PX = 25.4 / 96;

// A receipt roll is cut after the content: its page is as long as what it holds
// (measured on the preview, drawn at real size), never shorter than 60 mm.
export function paperFor(layout: PrintLayout, contentHeightPx = 0): Paper {
  if (layout === 'a5') return A5;
  const heightMm = Math.max(60, Math.ceil(contentHeightPx * MM_PER_PX + 2 * ROLL_MARGIN_MM));
  return { widthMm: ROLL_WIDTH_MM, heightMm, marginMm: ROLL_MARGIN_MM };
}

export function pageRule(p: Paper): string {
  return `@page { size: ${p.widthMm}mm ${p.heightMm}mm; margin: ${p.marginMm}mm; }`;
}

const STYLE_ID = 'print-page-style';

// Sets the paper of the next print; `clearPaper` undoes it when the print view closes.
export function setPaper(p: Paper): void {
  let style = document.getElementById(STYLE_ID) as HTMLStyleElement | null;
  if (!style) {
    style = document.createElement('style');
    style.id = STYLE_ID;
    document.head.appendChild(style);
  }
  style.textContent = pageRule(p);
  document.documentElement.dataset.printPaper = `${p.widthMm}x${p.heightMm}x${p.marginMm}`;
}

export function clearPaper(): void {
  document.getElementById(STYLE_ID)?.remove();
  delete document.documentElement.dataset.printPaper;
}

export function printWithPaper(p: Paper): void {
  setPaper(p);
  window.print();
}
