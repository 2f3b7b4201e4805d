// The new-password checklist and strength meter under a password field.
import { PASSWORD_RULES, passwordStrength } from './passwordPolicy';

export function PasswordChecklist({ password }: { password: string }) {
  const strength = passwordStrength(password);
  return (
    <div className="flex flex-col gap-1 text-xs" aria-live="polite">
      <p>
        Strength: <span data-strength={strength}>{strength}</span>
      </p>
      <ul className="flex flex-col gap-0.5">
        {PASSWORD_RULES.filter((rule) => rule.label).map((rule) => {
          const met = rule.test(password);
          return (
            <li key={rule.id} className={met ? 'text-green-600' : 'text-muted-foreground'} data-met={met}>
              {met ? '✓' : '○'} {rule.label}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
