// A screen whose content is not part of this build yet: its name, so routes,
// guards and redirects can be followed and tested end to end.
import { useFirstScreenMark } from './useFirstScreenMark';

export function PlaceholderScreen({ name }: { name: string }) {
  useFirstScreenMark();
  return (
    <main data-screen={name} className="flex min-h-screen flex-col items-center justify-center gap-2 p-6">
      <h1 className="text-2xl font-semibold">{name}</h1>
    </main>
  );
}
