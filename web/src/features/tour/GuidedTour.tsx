// The first-run tour as a card at the top of the projects page (it covers
// nothing, so the page stays usable while it shows). "Skip tour" and "Done"
// both complete it; a failed write says so and keeps the card.
import { useState } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { TOUR_STEPS } from './steps';
import { useGuidedTour } from './useGuidedTour';

function TourCard({ onFinish }: { onFinish: () => Promise<void> }) {
  const [index, setIndex] = useState(0);
  const [busy, setBusy] = useState(false);
  const step = TOUR_STEPS[index] ?? TOUR_STEPS[0];
  const last = index === TOUR_STEPS.length - 1;
  const finish = async () => {
    setBusy(true);
    try {
      await onFinish();
    } catch (error) {
      toast.error(getUserMessage(error));
    } finally {
      setBusy(false);
    }
  };
  if (!step) return null;
  return (
    <section
      aria-label="Guided tour"
      className="mx-auto mt-4 flex max-w-3xl flex-col gap-2 rounded-lg border border-primary/40 bg-primary/5 p-4"
    >
      <p className="text-xs text-muted-foreground">
        Step {index + 1} of {TOUR_STEPS.length}
      </p>
      <h2 className="font-semibold">{step.title}</h2>
      <p className="text-sm">{step.text}</p>
      <div className="flex gap-2">
        {last ? (
          <button
            type="button"
            disabled={busy}
            className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
            onClick={() => void finish()}
          >
            Done
          </button>
        ) : (
          <>
            <button
              type="button"
              className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
              onClick={() => setIndex(index + 1)}
            >
              Next
            </button>
            <button
              type="button"
              disabled={busy}
              className="rounded-md border border-border px-3 py-1.5 text-sm"
              onClick={() => void finish()}
            >
              Skip tour
            </button>
          </>
        )}
      </div>
    </section>
  );
}

export function GuidedTour({ userId }: { userId: string | null }) {
  const tour = useGuidedTour(userId);
  // A new run (a restart) starts the card again at its first step.
  return tour.showing ? <TourCard key={tour.run} onFinish={tour.finish} /> : null;
}
