// How the level meter is drawn: the filled width, the colour stops along the
// bar, the segment marks, and a rounded bar from plain path operations (older
// web views have no rounded-rectangle call).
export const METER_HEIGHT = 20;
export const METER_SEGMENTS = 15;
export const SEGMENT_GAP = 2;

export const METER_STOPS: readonly (readonly [offset: number, colour: string])[] = [
  [0, 'hsl(142, 76%, 36%)'],
  [0.5, 'hsl(142, 76%, 36%)'],
  [0.7, 'hsl(48, 96%, 53%)'],
  [0.9, 'hsl(0, 84%, 60%)'],
];

/** The bar's filled width for a level 0 to 1. */
export const meterFillWidth = (width: number, level: number) => width * Math.min(Math.max(level, 0) * 1.5, 1);

/** Where the marks between the segments sit. */
export function segmentMarks(width: number): number[] {
  const step = width / METER_SEGMENTS;
  return Array.from({ length: METER_SEGMENTS - 1 }, (_, i) => step * (i + 1) - SEGMENT_GAP / 2);
}

export function roundedBarPath(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + radius, y);
  ctx.lineTo(x + w - radius, y);
  ctx.arcTo(x + w, y, x + w, y + radius, radius);
  ctx.lineTo(x + w, y + h - radius);
  ctx.arcTo(x + w, y + h, x + w - radius, y + h, radius);
  ctx.lineTo(x + radius, y + h);
  ctx.arcTo(x, y + h, x, y + h - radius, radius);
  ctx.lineTo(x, y + radius);
  ctx.arcTo(x, y, x + radius, y, radius);
  ctx.closePath();
}

export function drawMeter(ctx: CanvasRenderingContext2D, width: number, height: number, level: number): void {
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = 'rgba(127, 127, 127, 0.2)';
  roundedBarPath(ctx, 0, 0, width, height, 4);
  ctx.fill();
  const fill = meterFillWidth(width, level);
  if (fill > 0) {
    const gradient = ctx.createLinearGradient(0, 0, width, 0);
    METER_STOPS.forEach(([offset, colour]) => gradient.addColorStop(offset, colour));
    ctx.fillStyle = gradient;
    roundedBarPath(ctx, 0, 0, fill, height, 4);
    ctx.fill();
  }
  ctx.fillStyle = 'rgba(0, 0, 0, 0.35)';
  for (const x of segmentMarks(width)) ctx.fillRect(x, 0, SEGMENT_GAP, height);
}
