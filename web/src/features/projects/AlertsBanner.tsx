// The project's active alerts with a dismiss button each.
import type { ProjectAlert } from './alerts';
import { alertBannerTitle } from './alerts';

export function AlertsBanner({ alerts, onDismiss }: { alerts: ProjectAlert[]; onDismiss: (a: ProjectAlert) => void }) {
  const active = alerts.filter((a) => !a.dismissed);
  if (!active.length) return null;
  return (
    <section className="rounded border border-amber-500/50 p-4" aria-label="Project alerts">
      <h2 className="font-semibold">{alertBannerTitle(active.length)}</h2>
      <ul className="mt-2 flex flex-col gap-2">
        {active.map((a) => (
          <li key={a.id} className="flex items-start justify-between gap-3 text-sm" data-severity={a.severity}>
            <span>
              <strong>{a.title}</strong>
              <br />
              <span className="text-muted-foreground">{a.description}</span>
            </span>
            <button
              className="rounded border px-2 py-0.5"
              onClick={() => onDismiss(a)}
              aria-label={`Dismiss ${a.title}`}
            >
              Dismiss
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
