import { afterEach, describe, expect, it, vi } from 'vitest';
import { CLIPBOARD_BLOCKED, copyToClipboard } from './clipboard';

const setClipboard = (value: unknown) => Object.defineProperty(navigator, 'clipboard', { value, configurable: true });
const setExec = (fn: ((command: string) => boolean) | undefined) =>
  Object.defineProperty(document, 'execCommand', { value: fn, configurable: true });

afterEach(() => {
  setClipboard(undefined);
  setExec(undefined);
});

describe('copyToClipboard', () => {
  it('uses the asynchronous clipboard when it accepts', async () => {
    const writeText = vi.fn(async () => {});
    setClipboard({ writeText });
    await copyToClipboard('minutes');
    expect(writeText).toHaveBeenCalledWith('minutes');
  });

  it.each([
    ['refuses', { writeText: async () => Promise.reject(new Error('NotAllowedError')) }],
    ['is absent', undefined],
  ])('falls back to a selected text field when the clipboard %s, restoring the focus', async (_name, clipboard) => {
    setClipboard(clipboard);
    const copied: string[] = [];
    setExec((command) => {
      const field = document.activeElement as HTMLTextAreaElement;
      copied.push(`${command}:${field.value.slice(field.selectionStart, field.selectionEnd)}`);
      return true;
    });
    const button = document.body.appendChild(document.createElement('button'));
    button.focus();
    await copyToClipboard('line 1\nline 2');
    expect(copied).toEqual(['copy:line 1\nline 2']);
    expect(document.activeElement).toBe(button);
    expect(document.querySelector('textarea')).toBeNull();
    button.remove();
  });

  it('rejects when both ways fail', async () => {
    setClipboard({ writeText: async () => Promise.reject(new Error('no')) });
    setExec(() => false);
    await expect(copyToClipboard('x')).rejects.toThrow(CLIPBOARD_BLOCKED);
  });
});
