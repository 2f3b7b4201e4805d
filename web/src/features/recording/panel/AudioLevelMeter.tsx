// The live level meter: a 20 px bar on a canvas, redrawn every animation
// frame from the level (0 to 1); while paused it keeps the last value.
import { useEffect, useRef } from 'react';
import { drawMeter, METER_HEIGHT } from './meterDrawing';

interface Props {
  analyser?: AnalyserNode | null;
  active: boolean;
  level: number;
}

export function AudioLevelMeter({ active, level }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const shown = useRef(0);
  const target = useRef(level);
  if (active) target.current = level;

  useEffect(() => {
    let frame = 0;
    const draw = () => {
      const el = canvas.current;
      let ctx: CanvasRenderingContext2D | null | undefined;
      try {
        ctx = el?.getContext('2d');
      } catch {
        ctx = null; // no canvas in this engine: the aria value still carries the level
      }
      if (el && ctx) {
        const width = el.clientWidth || el.width;
        if (el.width !== width) el.width = width;
        shown.current = target.current;
        el.dataset.level = shown.current.toFixed(3);
        drawMeter(ctx, el.width, METER_HEIGHT, shown.current);
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, []);

  return (
    <div className="space-y-1">
      <canvas
        ref={canvas}
        height={METER_HEIGHT}
        className="block h-5 w-full"
        role="meter"
        aria-label="Audio Level"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(target.current * 100)}
      />
      <p className="text-xs text-muted-foreground">Audio Level</p>
    </div>
  );
}
