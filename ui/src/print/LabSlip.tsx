// The slip that goes with a job to the laboratory: the order's ticket text, the lenses
// and the prescription. With no prescription on record the grid is left blank to be
// filled in by hand.
import type { LabSlipModel } from './ticket';
import { SLIP_TITLE } from './ticket';
import { PaperShopHeader } from './PaperShopHeader';

export function LabSlip({ model }: { model: LabSlipModel }) {
  const rows = model.rx ?? [
    { eye: 'OD' as const, esfera: '', cilindro: '', eje: '', adicion: '' },
    { eye: 'OI' as const, esfera: '', cilindro: '', eje: '', adicion: '' },
  ];
  return (
    <article className="paper-doc lab-slip" aria-label={SLIP_TITLE}>
      <PaperShopHeader shop={model.shop} />
      <div className="paper-title">
        <h1>{SLIP_TITLE}</h1>
        <span className="paper-number">{model.estado}</span>
      </div>
      <p className="slip-ticket">{model.ticket}</p>
      <dl className="paper-facts">
        <div><dt>Fecha</dt><dd>{model.when}</dd></div>
        {model.venta && <div><dt>Venta</dt><dd>{`N° ${model.venta}`}</dd></div>}
        {model.paciente && <div><dt>Paciente</dt><dd>{model.paciente}</dd></div>}
        {model.montura && <div><dt>Montura</dt><dd>{model.montura}</dd></div>}
        <div><dt>Lunas</dt><dd>{model.lunas || '—'}</dd></div>
      </dl>
      <section className="paper-rx">
        <h2>Graduación</h2>
        <table className="rx-grid">
          <thead>
            <tr>
              <th scope="col"><span className="sr-only">Ojo</span></th>
              <th scope="col">Esfera</th>
              <th scope="col">Cilindro</th>
              <th scope="col">Eje</th>
              <th scope="col">Adición</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.eye}>
                <th scope="row">{r.eye}</th>
                <td>{r.esfera}</td>
                <td>{r.cilindro}</td>
                <td>{r.eje}</td>
                <td>{r.adicion}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {model.rxText && <p className="paper-meta">{model.rxText}</p>}
      </section>
      {model.notas && (
        <section className="paper-notes">
          <h2>Notas</h2>
          <p>{model.notas}</p>
        </section>
      )}
    </article>
  );
}
