// An ISO instant shown as "Hoy"/"Ayer"/short date and the time; the tooltip gives the
// date with year.
import { formatDate, relativeDay } from '../domain/dates';

export function Timestamp({ iso, stacked, now }: { iso: string; stacked?: boolean; now?: Date }) {
  const { date, time } = relativeDay(iso, now);
  const title = time ? `${formatDate(iso)} · ${time}` : formatDate(iso);
  return (
    <time className={stacked ? 'timestamp timestamp-stacked' : 'timestamp'} dateTime={iso} title={title}>
      {stacked ? (
        <>
          <span className="timestamp-date">{date}</span>
          {time && <span className="timestamp-time">{time}</span>}
        </>
      ) : (
        time ? `${date} ${time}` : date
      )}
    </time>
  );
}
