// The page's theme: colours as HSL variables (light and dark sets in
// src/app/theme.css), dark mode by a class on the root element.
import type { Config } from 'tailwindcss';

const colour = (name: string) => `hsl(var(--${name}) / <alpha-value>)`;

export default {
  darkMode: 'class',
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        border: colour('border'),
        input: colour('input'),
        ring: colour('ring'),
        background: colour('background'),
        foreground: colour('foreground'),
        primary: { DEFAULT: colour('primary'), foreground: colour('primary-foreground') },
        muted: { DEFAULT: colour('muted'), foreground: colour('muted-foreground') },
        accent: { DEFAULT: colour('accent'), foreground: colour('accent-foreground') },
        destructive: { DEFAULT: colour('destructive'), foreground: colour('destructive-foreground') },
        warning: { DEFAULT: colour('warning'), foreground: colour('warning-foreground') },
        card: { DEFAULT: colour('card'), foreground: colour('card-foreground') },
      },
      borderRadius: { lg: 'var(--radius)', md: 'calc(var(--radius) - 2px)', sm: 'calc(var(--radius) - 4px)' },
      fontFamily: { sans: ['Inter', 'system-ui', 'sans-serif'] },
      keyframes: {
        'dial-turn': { to: { transform: 'rotate(360deg)' } },
        'bar-slide': { '0%': { transform: 'translateX(-100%)' }, '100%': { transform: 'translateX(250%)' } },
      },
      animation: {
        'dial-turn': 'dial-turn 1.6s linear infinite',
        'bar-slide': 'bar-slide 1.4s ease-in-out infinite',
      },
    },
  },
  plugins: [],
} satisfies Config;
