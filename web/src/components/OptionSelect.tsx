// A select over coded options that keeps a value it has no option for as its
// own option, so a code set elsewhere is shown as itself and never dropped.
export function OptionSelect(props: {
  label: string;
  value: string;
  options: readonly (readonly [string, string])[];
  onChange: (value: string) => void;
  disabled?: boolean;
  className?: string;
}) {
  const known = props.options.some(([v]) => v === props.value);
  return (
    <select
      aria-label={props.label}
      value={props.value}
      disabled={props.disabled}
      onChange={(e) => props.onChange(e.target.value)}
      className={props.className ?? 'rounded border bg-transparent px-1 py-0.5'}
    >
      {props.options.map(([v, l]) => (
        <option key={v} value={v}>
          {l}
        </option>
      ))}
      {!known && props.value && <option value={props.value}>{props.value}</option>}
    </select>
  );
}
