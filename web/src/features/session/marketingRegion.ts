// The marketing region recorded at sign-up: "EU" for the system's time zones
// in the European Union's reach, "non-EU" otherwise or when it cannot be read.
const EU_OUTSIDE_EUROPE = new Set([
  'Atlantic/Azores',
  'Atlantic/Madeira',
  'Atlantic/Canary',
  'Atlantic/Reykjavik',
  'Asia/Nicosia',
  'Asia/Famagusta',
]);

export type MarketingRegion = 'EU' | 'non-EU';

export function regionOfTimeZone(zone: string | undefined): MarketingRegion {
  if (!zone) return 'non-EU';
  return zone.startsWith('Europe/') || EU_OUTSIDE_EUROPE.has(zone) ? 'EU' : 'non-EU';
}

export function marketingRegion(): MarketingRegion {
  try {
    return regionOfTimeZone(Intl.DateTimeFormat().resolvedOptions().timeZone);
  } catch {
    return 'non-EU';
  }
}
