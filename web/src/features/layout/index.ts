// The application layout of the signed-in screens, its banners and dialogs.
export { AppLayout } from './AppLayout';
export { ThemeMenu, THEME_NAMES } from './ThemeMenu';
export { useWhatsNew } from './useWhatsNew';
