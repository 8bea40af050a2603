// Pulsing placeholder rows while a list's first load runs.
export type SkeletonVariant = 'stock' | 'catalog' | 'ledger' | 'plain' | 'historial' | 'pick' | 'actividad';

const NAME = ['46%', '34%', '52%', '40%'];
const SUB = ['62%', '48%', '56%', '44%'];
const NAME_ACT = ['44%', '56%', '38%', '50%'];
const SUB_ACT = ['16%', '34%', '20%', '28%'];

function Bar({ w, h }: { w: string | number; h: number }) {
  return <span className="skeleton-bar" style={{ width: w, height: h }} />;
}

function RightBars({ variant }: { variant: SkeletonVariant }) {
  switch (variant) {
    case 'stock':
      return <Bar w={28} h={14} />;
    case 'catalog':
      return (<><Bar w={56} h={12} /><Bar w={64} h={22} /></>);
    case 'ledger':
      return (<><Bar w={28} h={13} /><Bar w={72} h={22} /></>);
    case 'plain':
      return <Bar w={72} h={22} />;
    case 'historial':
      return (
        <span className="skeleton-stack">
          <Bar w={44} h={12} />
          <Bar w={36} h={10} />
        </span>
      );
    default:
      return null;
  }
}

export function SkeletonRows({ variant = 'plain', rows = 8 }: { variant?: SkeletonVariant; rows?: number }) {
  const act = variant === 'actividad';
  return (
    <div className="skeleton" aria-hidden="true">
      {Array.from({ length: rows }, (_, i) => (
        <div className="skeleton-row" key={i}>
          <span className="skeleton-main">
            <Bar w={(act ? NAME_ACT : NAME)[i % 4]} h={13} />
            {variant !== 'plain' && <Bar w={(act ? SUB_ACT : SUB)[i % 4]} h={10} />}
          </span>
          <RightBars variant={variant} />
        </div>
      ))}
    </div>
  );
}

const S_NAME = ['28%', '22%', '34%', '26%'];
const S_SUB = ['18%', '22%', '16%', '20%'];
const S_ACT = [88, 44, 72, 56];

export function SettingsSkeletonRows({ rows = 4, actions }: { rows?: number; actions?: boolean }) {
  return (
    <div className="skeleton" aria-hidden="true">
      {Array.from({ length: rows }, (_, i) => (
        <div className="skeleton-row" key={i}>
          <span className="skeleton-main">
            <Bar w={S_NAME[i % 4]} h={13} />
            <Bar w={S_SUB[i % 4]} h={10} />
          </span>
          {actions && <Bar w={S_ACT[i % 4]} h={30} />}
          {actions && i % 2 === 1 && <Bar w={72} h={30} />}
        </div>
      ))}
    </div>
  );
}
