// Edge functions through the real client library: the meeting flow end to
// end (upload, transcribe, save, minutes, chat, recap, reports, drafts,
// copies), their refusals, the scripted faults that make any of them fail,
// and CORS on every answer, preflights included.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { BYTES_PER_SEGMENT } from '../lib/functions/transcribe-audio.mjs';
import { startStandIn, sessionFor, tokenClient, pageClient } from './support.mjs';

let srv;
let a;
before(async () => {
  srv = await startStandIn();
});
after(() => srv.close());
beforeEach(async () => {
  await srv.control('POST', 'reset');
  await srv.control('POST', 'seed', {
    users: [{ id: 'u1' }, { id: 'u2' }],
    rows: { projects: [{ id: 'p1', user_id: 'u1', name: 'Alpha' }, { id: 'p2', user_id: 'u2', name: 'Theirs' }],
      meetings: [{ id: 'm1', user_id: 'u1', project_id: 'p1', title: 'Kick-off' }, { id: 'm2', user_id: 'u2', project_id: 'p2' }] },
  });
  a = tokenClient(srv.url, (await sessionFor(srv.control, 'u1')).access_token);
});

/** A 16-bit mono PCM WAV of `samples` samples of value `v`. */
function wav(samples, v) {
  const b = Buffer.alloc(44 + samples * 2);
  b.write('RIFF', 0); b.writeUInt32LE(36 + samples * 2, 4); b.write('WAVE', 8); b.write('fmt ', 12);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(16000, 24);
  b.writeUInt32LE(32000, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) b.writeInt16LE(v, 44 + i * 2);
  return b;
}
const form = (audio, projectId = 'p1') => {
  const f = new FormData();
  f.append('audio', new Blob([audio], { type: 'audio/wav' }), 'm1.wav');
  f.append('duration', '3');
  f.append('projectId', projectId);
  return f;
};

test('the meeting flow end to end, driven by the input', async () => {
  const audio = wav(40000, 3000); // 80044 bytes: three segments
  const tr = await a.functions.invoke('transcribe-audio', { body: form(audio) });
  assert.equal(tr.error, null);
  const lines = tr.data.transcript.split('\n');
  assert.equal(lines.length, Math.ceil(audio.length / BYTES_PER_SEGMENT));
  assert.equal(tr.data.wordCount, tr.data.transcript.split(/\s+/).length);

  const segments = lines.map((text, i) => ({ text, start: i * 10, end: i * 10 + 9, speaker: `Speaker ${(i % 2) + 1}` }));
  const saved = await a.functions.invoke('save-local-transcript', { body: { meetingId: 'm1', content: tr.data.transcript, segments, durationSeconds: 30, engine: 'local', locale: 'en' } });
  assert.equal(saved.error, null);
  const t = await a.from('transcripts').select('id, has_segments, transcript_segments(sequence_order, meeting_speaker_id)').eq('meeting_id', 'm1').single();
  assert.deepEqual([t.data.has_segments, t.data.transcript_segments.length], [true, lines.length]);
  assert.equal((await a.from('transcripts').select('*', { count: 'exact', head: true }).eq('meeting_id', 'm1')).count, 1);

  const mom = await a.functions.invoke('generate-mom', { body: { meetingId: 'm1', transcript: tr.data.transcript, audioUrl: null } });
  assert.deepEqual([mom.error, mom.data.warnings], [null, []]);
  const doc = await a.from('mom_documents').select('id, summary, action_items(task), decisions(text)').eq('meeting_id', 'm1').single();
  assert.equal(doc.data.action_items.length, lines.length); // "We agreed to review item i." in every line
  assert.equal(doc.data.decisions.length, lines.length);
  assert.equal((await a.from('meetings').select('status').eq('id', 'm1').single()).data.status, 'draft');

  const chat = await a.functions.invoke('transcript-chat', { body: { meetingId: 'm1', question: 'What about item 2?', conversationHistory: [] } });
  assert.match(chat.data.answer, /SEG-2/);
  const recap = await a.functions.invoke('generate-audio-recap', { body: { momId: doc.data.id, targetMinutes: 2 } });
  assert.equal(recap.data.audioPath, `u1/meeting-files/recaps/${doc.data.id}.mp3`);
  assert.ok((await a.storage.from('meeting-files').createSignedUrl(recap.data.audioPath, 3600)).data.signedUrl);

  const report = await a.functions.invoke('generate-status-report', { body: { projectId: 'p1', reportPeriodDays: 7, reportType: 'weekly' } });
  assert.deepEqual([report.data.historySaved, report.data.reportTypeLabel, report.data.stats.totalMeetings], [true, 'Weekly', 1]);
  const stored = await a.from('project_reports').select('report_type, content').eq('project_id', 'p1').order('period_end', { ascending: false }).limit(20);
  assert.equal(stored.data[0].content.projectName, 'Alpha');
  const draft = await a.functions.invoke('generate-project-draft', { body: { projectId: 'p1', draftType: 'prd' } });
  assert.deepEqual(draft.data.meetings.map((m) => m.id), ['m1']);
  assert.deepEqual(draft.data.draft.coverage, { meetings_used: 1, meetings_reviewed: 1 });
  assert.equal((await a.from('project_context').select('meeting_count').eq('project_id', 'p1').single()).data.meeting_count, 1);

  const translated = await a.functions.invoke('translate-content', { body: { parent_type: 'transcript', parent_id: t.data.id, target_language: 'de', source_language: 'en' } });
  assert.match(translated.data.content, /^\[de\] /);
  const refined = await a.functions.invoke('humanize-content', { body: { variant_id: translated.data.id, parent_type: 'transcript', parent_id: t.data.id, tone: 'friendly' } });
  assert.equal((await a.rpc('set_active_content_variant', { p_variant_id: refined.data.id, p_user_id: 'u1' })).error, null);
  const active = await a.from('content_variants').select('id, is_active').order('created_at');
  assert.deepEqual(active.data.map((v) => v.is_active), [false, true]);
});

test('refusals: silence, someone else\'s meeting or project, anonymous callers, unknown functions', async () => {
  const silent = await a.functions.invoke('transcribe-audio', { body: form(wav(16000, 0)) });
  assert.equal(silent.error.context.status, 422);
  assert.deepEqual(await silent.error.context.json(), { error: 'No speech detected in the recording', code: 'NO_SPEECH' });
  const cases = [
    ['generate-mom', { meetingId: 'm2', transcript: 'x.' }, 404], ['transcript-chat', { meetingId: 'm2', question: 'q' }, 404],
    ['sync-project-context', { projectId: 'p2' }, 404], ['generate-project-draft', { projectId: 'p1', draftType: 'novel' }, 400],
    ['save-local-transcript', { meetingId: 'm2', content: 'x', segments: [] }, 404],
  ];
  for (const [name, body, status] of cases) {
    const r = await a.functions.invoke(name, { body });
    assert.equal(r.error?.context?.status, status, name);
    assert.equal(typeof (await r.error.context.json()).error, 'string', name);
  }
  assert.equal((await a.functions.invoke('transcribe-audio', { body: form(wav(100, 500), 'p2') })).error.context.status, 403);
  assert.equal((await pageClient(srv.url).functions.invoke('validate-upload', { body: {} })).error.context.status, 401);
  assert.equal((await a.functions.invoke('no-such-function', { body: {} })).error.context.status, 404);
});

test('scripted faults make any function fail, with the body the page reads', async () => {
  await srv.control('POST', 'fault', { method: 'POST', path: '/functions/v1/transcript-chat', status: 429, body: { error: 'Rate limit exceeded' }, headers: { 'content-type': 'application/json' } });
  const r = await a.functions.invoke('transcript-chat', { body: { meetingId: 'm1', question: 'q' } });
  assert.deepEqual([r.error.context.status, (await r.error.context.json()).error], [429, 'Rate limit exceeded']);
  assert.equal((await a.functions.invoke('transcript-chat', { body: { meetingId: 'm1', question: 'q' } })).error, null);
});

test('CORS: preflights and every answer, scripted faults included, name the page\'s origin', async () => {
  const origin = 'quorvel-app://localhost';
  for (const path of ['/rest/v1/meetings', '/functions/v1/generate-mom', '/storage/v1/object/meeting-files/u1/x.ogg', '/auth/v1/token']) {
    const pre = await fetch(srv.url + path, { method: 'OPTIONS', headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization, apikey, content-type, x-client-info' } });
    assert.equal(pre.status, 204, path);
    assert.equal(pre.headers.get('access-control-allow-origin'), origin);
    assert.match(pre.headers.get('access-control-allow-headers'), /apikey/);
    assert.match(pre.headers.get('access-control-allow-methods'), /PATCH/);
  }
  await srv.control('POST', 'fault', { path: '/rest/*', status: 503, body: 'down', count: 0 });
  const pre = await fetch(`${srv.url}/rest/v1/meetings`, { method: 'OPTIONS', headers: { origin } });
  assert.equal(pre.status, 204); // a fault never hits a preflight
  const hit = await fetch(`${srv.url}/rest/v1/meetings`, { headers: { origin } });
  assert.deepEqual([hit.status, hit.headers.get('access-control-allow-origin')], [503, origin]);
  await srv.control('DELETE', 'faults');
  const plain = await fetch(`${srv.url}/rest/v1/meetings`, { headers: { origin } });
  assert.deepEqual([plain.status, plain.headers.get('access-control-allow-origin')], [401, origin]);
  assert.match(plain.headers.get('access-control-expose-headers'), /Content-Range/);
});

test('the contact form: signed-out visitors with an address, at most five a day per sender, then again after a day', async () => {
  const visitor = pageClient(srv.url);
  const send = (client, body) => client.functions.invoke('submit-contact-form', { body });
  const note = { email: 'Visitor@example.com', message: 'Hello', subject: 'App feedback' };
  const refusals = [
    [{ message: 'No address' }, 400], [{ email: 'not an address', message: 'x' }, 400], [{ email: 'v@example.com', message: '  ' }, 400],
  ];
  for (const [body, status] of refusals) assert.equal((await send(visitor, body)).error?.context?.status, status, JSON.stringify(body));
  for (let i = 0; i < 5; i += 1) assert.deepEqual((await send(visitor, i % 2 ? note : { ...note, email: 'visitor@EXAMPLE.com' })).data, { success: true });
  const limited = await send(visitor, note);
  assert.equal(limited.error?.context?.status, 429);
  assert.deepEqual(await limited.error.context.json(), { error: 'Too many messages', code: 'rate_limited' });
  // Another sender is counted on its own: a signed-in user without an address, another visitor.
  assert.deepEqual((await send(a, { message: 'From u1' })).data, { success: true });
  assert.deepEqual((await send(visitor, { ...note, email: 'other@example.com' })).data, { success: true });
  const rows = await srv.control('GET', 'rows/contact_messages');
  assert.deepEqual(rows.filter((r) => r.user_id === 'u1').map((r) => r.message), ['From u1']);
  await srv.control('POST', 'clock', { advanceSeconds: 86_401 });
  assert.deepEqual((await send(visitor, note)).data, { success: true });
});
