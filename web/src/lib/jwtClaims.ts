// Claims read from an access token's middle part (base64url JSON). The page
// only reads claims to key its caches and match sessions; it never trusts
// them for access, which the backend decides.

/** The decoded claims, or null when the token's middle part is not base64url JSON of an object. */
export function jwtClaims(token: string): Record<string, unknown> | null {
  try {
    const part = (token.split('.')[1] ?? '').replace(/-/g, '+').replace(/_/g, '/');
    const value: unknown = JSON.parse(atob(part.padEnd(Math.ceil(part.length / 4) * 4, '=')));
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** The claim, or undefined when the token is unreadable or lacks it. */
export const jwtClaim = (token: string, claim: string): unknown => jwtClaims(token)?.[claim];
