// The application runs as its own process group (xvfb-run, Xvfb, quorvel and
// the web engine's helpers). A test may remove the throw-away home only once
// every member has gone, or a late writer races the removal. Zombies count as
// gone: their files are closed, and in a container nothing may reap them.
import { readdirSync, readFileSync } from 'node:fs';

/** Process ids of the live (not zombie) members of process group `pgid`. */
export function liveMembers(pgid) {
  const members = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended while we looked
    }
    // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z' && fields[0] !== 'X') members.push(Number(entry));
  }
  return members;
}

/** Sends `signal` to the whole group; a group already gone is fine. */
export function signalGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch {
    /* already gone */
  }
}

/** Resolves true once the group has no live member, false after `ms`. */
export async function groupGone(pgid, ms) {
  const deadline = Date.now() + ms;
  while (liveMembers(pgid).length > 0) {
    if (Date.now() >= deadline) return false;
    await new Promise((r) => setTimeout(r, 25));
  }
  return true;
}

/**
 * Waits (up to `graceMs`) for the group's members to end by themselves, then
 * kills what is left and waits again. Resolves when nothing of it runs.
 */
export async function drainGroup(pgid, { graceMs = 10000, killMs = 5000 } = {}) {
  if (await groupGone(pgid, graceMs)) return;
  signalGroup(pgid, 'SIGKILL');
  if (!(await groupGone(pgid, killMs))) {
    throw new Error(`process group ${pgid} still runs after SIGKILL: ${liveMembers(pgid).join(', ')}`);
  }
}
