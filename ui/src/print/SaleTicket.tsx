// The printed sale ticket (A5 sheet or 80 mm roll; the layout changes only sizes).
import type { SaleTicketModel } from './ticket';
import { TICKET_CLOSING, TICKET_TITLE, SIN_GRADUACION } from './ticket';
import { PaperShopHeader } from './PaperShopHeader';

export function SaleTicket({ model }: { model: SaleTicketModel }) {
  return (
    <article className="paper-doc sale-ticket" aria-label={`${TICKET_TITLE} ${model.numero}`}>
      <PaperShopHeader shop={model.shop} />
      <div className="paper-title">
        <h1>{TICKET_TITLE}</h1>
        <span className="paper-number">{`N° ${model.numero}`}</span>
      </div>
      <dl className="paper-facts">
        <div><dt>Fecha</dt><dd>{model.when}</dd></div>
        {model.vendedor && <div><dt>Atendió</dt><dd>{model.vendedor}</dd></div>}
        <div>
          <dt>Paciente</dt>
          <dd>
            {model.paciente}
            {model.pacienteMeta && <span className="paper-meta">{model.pacienteMeta}</span>}
          </dd>
        </div>
      </dl>

      <table className="paper-lines">
        <tbody>
          {model.lines.map((l) => (
            <tr key={l.label}>
              <th scope="row">{l.label}</th>
              <td>{l.detail}</td>
              <td className="paper-amount">{l.amount}</td>
            </tr>
          ))}
        </tbody>
      </table>

      <section className="paper-rx">
        <h2>Graduación</h2>
        {model.rx ? (
          <p>
            <span><b>OD</b> {model.rx.od}</span>
            <span><b>OI</b> {model.rx.oi}</span>
          </p>
        ) : (
          <p>{SIN_GRADUACION}</p>
        )}
      </section>

      <div className="paper-total">
        <span>Total</span>
        <span className="paper-amount">{model.total}</span>
      </div>

      {model.tracksPayments && (
        <section className="paper-payments">
          <h2>Pagos</h2>
          {model.payments.length === 0 ? (
            <p>Sin pagos.</p>
          ) : (
            <table>
              <tbody>
                {model.payments.map((p, i) => (
                  <tr key={i} className={p.anulado ? 'is-anulado' : undefined}>
                    <td>{p.when}</td>
                    <td>{p.anulado ? `${p.medio} · Anulado` : p.medio}</td>
                    <td className="paper-amount">{p.anulado ? <s>{p.amount}</s> : p.amount}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <dl className="paper-sums">
            <div><dt>Pagado</dt><dd className="paper-amount">{model.pagado}</dd></div>
            <div className="is-saldo"><dt>Saldo</dt><dd className="paper-amount">{model.saldo}</dd></div>
          </dl>
        </section>
      )}

      {model.notas && <p className="paper-notes">{model.notas}</p>}
      <p className="paper-closing">{TICKET_CLOSING}</p>
    </article>
  );
}
