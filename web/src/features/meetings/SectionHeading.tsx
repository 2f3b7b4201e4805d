// A minutes section's heading with the model's confidence in that section,
// when the minutes recorded one.
import type { ConfidenceLevel } from '../../backend';
import { sectionConfidenceBadge } from './meetingState';

export interface SectionConfidence {
  level: ConfidenceLevel | null;
  percentage: number | null;
}

export function SectionHeading(props: { title: string; confidence?: SectionConfidence | undefined }) {
  const badge = props.confidence ? sectionConfidenceBadge(props.confidence.level, props.confidence.percentage) : null;
  return (
    <h2 className="font-semibold">
      {props.title}
      {badge && <span className="ml-1 text-xs font-normal text-muted-foreground">{badge}</span>}
    </h2>
  );
}
