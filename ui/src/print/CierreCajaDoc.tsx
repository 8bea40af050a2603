// The printed cash close (A5 sheet or 80 mm roll; the layout changes only sizes).
import { PaperShopHeader } from './PaperShopHeader';
import { CIERRE_CLOSING, CIERRE_TITLE, type CierreCajaModel, type CierreLine } from './cierreCaja';

function Lines({ lines, struck }: { lines: CierreLine[]; struck?: boolean }) {
  return (
    <table className="paper-lines">
      <tbody>
        {lines.map((l, i) => (
          <tr key={i}>
            <th scope="row">{l.label}</th>
            <td>{l.detail}</td>
            <td className="paper-amount">{struck ? <s>{l.amount}</s> : l.amount}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function CierreCajaDoc({ model }: { model: CierreCajaModel }) {
  return (
    <article className="paper-doc cierre-caja" aria-label={`${CIERRE_TITLE} ${model.dia}`}>
      <PaperShopHeader shop={model.shop} />
      <div className="paper-title">
        <h1>{CIERRE_TITLE}</h1>
        <span className="paper-number">{model.dia}</span>
      </div>
      <dl className="paper-facts">
        <div><dt>Cerró</dt><dd>{model.cerro}</dd></div>
        <div><dt>Hora</dt><dd>{model.cerradoAt}</dd></div>
        <div><dt>Cobros</dt><dd>{model.periodo}</dd></div>
        {model.reabierto && <div><dt>Estado</dt><dd>{model.reabierto}</dd></div>}
      </dl>

      <section className="paper-block">
        <h2>Por medio de pago</h2>
        <Lines lines={model.medios} />
        <div className="paper-total">
          <span>Total cobrado</span>
          <span className="paper-amount">{model.total}</span>
        </div>
      </section>

      {model.miembros.length > 0 && (
        <section className="paper-block">
          <h2>Por persona</h2>
          <Lines lines={model.miembros} />
        </section>
      )}

      {model.anulados.length > 0 && (
        <section className="paper-block">
          <h2>Anulados (no cuentan)</h2>
          <Lines lines={model.anulados} struck />
        </section>
      )}

      <section className="paper-block">
        <h2>Efectivo</h2>
        <dl className="paper-sums">
          <div><dt>Esperado</dt><dd className="paper-amount">{model.esperado}</dd></div>
          <div><dt>Contado</dt><dd className="paper-amount">{model.contado}</dd></div>
          <div className="is-saldo"><dt>{`Diferencia · ${model.diferenciaLabel}`}</dt><dd className="paper-amount">{model.diferencia}</dd></div>
        </dl>
      </section>

      {model.nota && <p className="paper-notes">{model.nota}</p>}
      <p className="paper-sign">Firma</p>
      <p className="paper-closing">{CIERRE_CLOSING}</p>
    </article>
  );
}
