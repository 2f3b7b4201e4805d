// The filter bar's export choices: the shown items or the whole register,
// each as clipboard text, CSV or Word.
import type { ItemsExportFormat } from '../exports';

export interface RegisterExportChoice {
  id: string;
  label: string;
  scope: 'shown' | 'register';
  format: ItemsExportFormat;
}

export const REGISTER_EXPORT_CHOICES: readonly RegisterExportChoice[] = [
  { id: 'shown-clipboard', label: 'Copy shown items', scope: 'shown', format: 'clipboard' },
  { id: 'shown-csv', label: 'Shown items as CSV', scope: 'shown', format: 'csv' },
  { id: 'shown-word', label: 'Shown items as Word', scope: 'shown', format: 'word' },
  { id: 'register-clipboard', label: 'Copy register', scope: 'register', format: 'clipboard' },
  { id: 'register-csv', label: 'Register as CSV', scope: 'register', format: 'csv' },
  { id: 'register-word', label: 'Register as Word', scope: 'register', format: 'word' },
];
