// The account page's decisions.
export function canDeleteAccount(i: { confirmation: string; hasPassword: boolean; password: string }): boolean {
  return i.confirmation === 'DELETE' && (!i.hasPassword || i.password.length > 0);
}

/** An account has a password when its providers include e-mail. */
export function accountHasPassword(providers: unknown): boolean {
  return Array.isArray(providers) ? providers.includes('email') : true;
}
