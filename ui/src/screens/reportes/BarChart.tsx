// Bars of one or two series over named buckets (days, people, media...), drawn by
// uPlot on a canvas: small and fast, and fetched only when the first chart of the
// Reportes page is drawn (a dynamic import), so no other screen carries it.
// Colours come from the theme's custom properties, read when the chart is drawn and
// again when the theme changes, so the bars and the axes stay readable on "noche".
// Where the page has no canvas (tests in jsdom) the chart draws nothing: the table
// beside it holds the same figures.
import { useEffect, useRef } from 'react';
import type uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import { useTheme } from '../../shell/ThemeProvider';
import { formatMoney } from '../../domain/money';
import { axisMoney } from './format';

export interface BarSeries {
  nombre: string;
  color: 'lens' | 'amber';
  values: number[];
  money: boolean;
}

const HEIGHT = 220;
const MAX_LABELS = 12;

function canDraw(): boolean {
  if (typeof ResizeObserver === 'undefined' || typeof window.matchMedia !== 'function') return false;
  try {
    return document.createElement('canvas').getContext('2d') !== null;
  } catch {
    return false;
  }
}

function shorten(text: string, max = 16): string {
  return text.length > max ? text.slice(0, max - 1) + '…' : text;
}

export function BarChart({ labels, series, title }: { labels: string[]; series: BarSeries[]; title: string }) {
  const box = useRef<HTMLDivElement>(null);
  const { theme } = useTheme();

  useEffect(() => {
    const el = box.current;
    if (!el || labels.length === 0 || !canDraw()) return;
    let chart: uPlot | null = null;
    let observer: ResizeObserver | null = null;
    let live = true;
    void import('uplot').then(({ default: UPlot }) => {
      if (!live) return;
      const css = getComputedStyle(el);
      const prop = (name: string, fallback: string) => css.getPropertyValue(name).trim() || fallback;
      const ink = prop('--ink-secondary', '#475569');
      const inkRgb = prop('--ink-rgb', '30, 41, 59');
      const colors = { lens: prop('--lens', '#4a6fa5'), amber: prop('--amber', '#c4a35a') };
      const font = `12px ${prop('--font', 'sans-serif')}`;
      const xs = labels.map((_, i) => i);
      const step = Math.max(1, Math.ceil(labels.length / MAX_LABELS));
      const pair = series.length > 1;
      const money = series.some((s) => s.money);
      const bars = UPlot.paths.bars;
      const opts: uPlot.Options = {
        width: Math.max(240, el.clientWidth),
        height: HEIGHT,
        legend: { show: pair },
        cursor: { drag: { x: false, y: false }, points: { show: false } },
        scales: { x: { time: false, range: [-0.6, labels.length - 0.4] }, y: { range: (_u, _min, max) => [0, max > 0 ? max * 1.08 : 1] } },
        axes: [
          {
            stroke: ink,
            font,
            grid: { show: false },
            ticks: { show: false },
            splits: () => xs.filter((i) => i % step === 0),
            values: (_u, splits) => splits.map((v) => shorten(labels[v] ?? '')),
          },
          {
            stroke: ink,
            font,
            size: 56,
            grid: { stroke: `rgba(${inkRgb}, 0.12)`, width: 1 },
            ticks: { show: false },
            values: (_u, splits) => splits.map((v) => (money ? axisMoney(v) : String(v))),
          },
        ],
        series: [
          { label: title, value: (_u, v) => (v == null ? '' : (labels[v] ?? '')) },
          ...series.map((s, i) => ({
            label: s.nombre,
            stroke: colors[s.color],
            fill: colors[s.color],
            width: 0,
            points: { show: false },
            value: (_u: uPlot, v: number | null) => (v == null ? '' : s.money ? formatMoney(v) : String(v)),
            paths: bars ? bars({ size: [pair ? 0.38 : 0.64, 56], align: pair ? (i === 0 ? -1 : 1) : 0 }) : undefined,
          })),
        ],
      };
      chart = new UPlot(opts, [xs, ...series.map((s) => s.values)] as uPlot.AlignedData, el);
      observer = new ResizeObserver(() => chart?.setSize({ width: Math.max(240, el.clientWidth), height: HEIGHT }));
      observer.observe(el);
    });
    return () => {
      live = false;
      observer?.disconnect();
      chart?.destroy();
    };
  }, [labels, series, title, theme]);

  return <div className="report-chart" ref={box} role="img" aria-label={`Gráfico: ${title}`} />;
}
