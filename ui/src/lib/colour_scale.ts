// The colour scale of the sweep heatmap: a value's colour is the neutral cell colour mixed
// towards green (the better side of the scale's midpoint) or red (the worse side), in
// proportion to its distance from the midpoint over the scale's extent.
//
// A value may be infinite: a profit factor without losses is better than any number. It
// takes the full colour of its side and stays out of the extent, so it neither flattens
// the other values' shades nor needs a number of its own.

export type Rgb = readonly [number, number, number];

export const NEUTRAL: Rgb = [26, 23, 18];
export const GOOD: Rgb = [79, 169, 107];
export const BAD: Rgb = [201, 74, 59];

/** The neutral colour mixed towards `colour` by `t` (0 to 1), channel by channel rounded
 *  to the nearest integer with halves up: "rgb(26, 23, 18)" for 0, `colour` itself for 1. */
export function mix(colour: Rgb, t: number): string {
  const channels = NEUTRAL.map((n, i) => Math.floor(n + (colour[i] - n) * t + 0.5));
  return `rgb(${channels.join(", ")})`;
}

export interface Scale {
  midpoint: number;
  /** The largest distance of a finite value from the midpoint. */
  extent: number;
}

/** The scale of a metric's values (null for a run without one) around the metric's own
 *  midpoint, or around the smallest finite value when it has none; infinite values count
 *  for neither. With no value at all: midpoint 0 and extent 0. */
export function scaleOf(values: readonly (number | null)[], midpoint: number | null): Scale {
  let low = Infinity;
  let high = -Infinity;
  let any = false;
  // An indexed loop: a fresh page runs this once per result in the interpreter, where an
  // iterator over 10,000 values costs several times as much.
  for (let i = 0; i < values.length; i++) {
    const v = values[i];
    if (v === null) continue;
    any = true;
    if (!Number.isFinite(v)) continue;
    if (v < low) low = v;
    if (v > high) high = v;
  }
  if (!any) return { midpoint: 0, extent: 0 };
  const mid = midpoint ?? (low <= high ? low : 0);
  const extent = low <= high ? Math.max(Math.abs(high - mid), Math.abs(low - mid)) : 0;
  return { midpoint: mid, extent };
}

/** The colour of a value on the scale: neutral for none; otherwise towards green when it
 *  lies on the better side of the midpoint (or on it), towards red on the worse side. */
export function colourOf(value: number | null, scale: Scale, higherIsBetter: boolean): string {
  if (value === null) return mix(NEUTRAL, 0);
  const d = value - scale.midpoint;
  const good = d >= 0 === higherIsBetter;
  const t = !Number.isFinite(d) ? 1 : scale.extent > 0 ? Math.min(Math.abs(d) / scale.extent, 1) : 0;
  return mix(good ? GOOD : BAD, t);
}

/** The legend ramp's CSS background: without a metric midpoint from neutral to the colour
 *  of the better direction; with one, from the worst through neutral to the best. */
export function rampBackground(hasMidpoint: boolean, higherIsBetter: boolean): string {
  const better = higherIsBetter ? GOOD : BAD;
  const stops = hasMidpoint
    ? higherIsBetter
      ? [mix(BAD, 1), mix(NEUTRAL, 0), mix(GOOD, 1)]
      : [mix(GOOD, 1), mix(NEUTRAL, 0), mix(BAD, 1)]
    : [mix(better, 0), mix(better, 1)];
  return `linear-gradient(to right, ${stops.join(", ")})`;
}
