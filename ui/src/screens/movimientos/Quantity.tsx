// A movement's quantity: "+N" with an arrow into the tray in the ok colour, "−N" with
// an arrow out of the tray in the danger colour, "0" bare.
import { ArrowDownToLine, ArrowUpFromLine } from 'lucide-react';

export function Quantity({ cantidad }: { cantidad: number }) {
  if (cantidad > 0) {
    return (
      <span className="mov-qty is-in">
        <ArrowDownToLine size={14} aria-hidden="true" />
        {`+${cantidad}`}
      </span>
    );
  }
  if (cantidad < 0) {
    return (
      <span className="mov-qty is-out">
        <ArrowUpFromLine size={14} aria-hidden="true" />
        {String(cantidad)}
      </span>
    );
  }
  return <span className="mov-qty">0</span>;
}
