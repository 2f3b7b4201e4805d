// The theme button: "Light", "Dark" or "System", a check on the current one.
import * as Menu from '@radix-ui/react-dropdown-menu';
import { useTheme, type Theme } from '../../app/theme';

export const THEME_NAMES: Record<Theme, string> = { light: 'Light', dark: 'Dark', system: 'System' };

export function ThemeMenu() {
  const { theme, setTheme } = useTheme();
  return (
    <Menu.Root>
      <Menu.Trigger
        aria-label={`Current theme: ${theme}. Click to change.`}
        title={`Theme: ${theme}`}
        className="rounded-md px-2 py-1 text-sm hover:bg-muted"
      >
        {THEME_NAMES[theme]}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content align="end" className="z-50 rounded-md border border-border bg-background p-1 shadow-md">
          {(Object.keys(THEME_NAMES) as Theme[]).map((t) => (
            <Menu.Item
              key={t}
              className="cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-muted"
              onSelect={() => setTheme(t)}
            >
              {theme === t ? '✓ ' : ''}
              {THEME_NAMES[t]}
            </Menu.Item>
          ))}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
