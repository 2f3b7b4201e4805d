// @ts-check
// The realtime service: a websocket at /realtime/v1/websocket speaking the
// Phoenix channel protocol the client library uses (join with postgres_changes
// bindings and an access token, heartbeats, token updates, leave). Changes
// come from the database's "realtime_changes" notifications; each reaches a
// subscriber only when its binding matches (table, event, row filter — a
// delete is matched by its old row) and the subscriber's own row-level
// policies admit the row. Old rows go out as their primary key only.
import { WebSocketServer } from 'ws';
import { PUBLISHABLE_KEY } from '../credentials.mjs';
import { decode, encode, parseRowFilter, rowMatches } from './protocol.mjs';

/** @typedef {import('../db.mjs').Caller} Caller */
/** @typedef {{ id: number, event: string, schema: string, table: string, filterText: string | undefined, filter: ReturnType<typeof parseRowFilter> }} Binding */
/** @typedef {{ topic: string, joinRef: string | null, caller: Caller, bindings: Binding[] }} Channel */
/** @typedef {{ ws: import('ws').WebSocket, vsn: string, channels: Map<string, Channel> }} Connection */

export class Realtime {
  /** @param {import('../app.mjs').StandIn} standIn */
  constructor(standIn) {
    this.standIn = standIn;
    /** @type {Set<Connection>} */
    this.connections = new Set();
    this.bindingSeq = 0;
    /** @type {Map<string, { quals: string[], columns: { name: string, type: string }[], key: string[] }>} */
    this.tables = new Map();
    this.queue = Promise.resolve();
    this.wss = new WebSocketServer({ noServer: true });
    /** @type {(() => Promise<void>) | null} */
    this.unlisten = null;
    /** Resolves once the database's change notifications are listened to. */
    this.ready = Promise.resolve();
  }

  /** @param {import('node:http').Server} server */
  attach(server) {
    server.on('upgrade', (req, socket, head) => {
      const url = new URL(String(req.url), 'http://127.0.0.1');
      if (url.pathname !== '/realtime/v1/websocket' || url.searchParams.get('apikey') !== PUBLISHABLE_KEY) {
        socket.end('HTTP/1.1 401 Unauthorized\r\ncontent-length: 0\r\n\r\n');
        return;
      }
      const vsn = url.searchParams.get('vsn') ?? '1.0.0';
      this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws, vsn));
    });
    this.ready = this.standIn.db.pg.listen('realtime_changes', (payload) => {
      this.queue = this.queue.then(() => this.deliver(payload)).catch((err) => {
        process.stderr.write(`realtime: ${err?.stack ?? err}\n`);
      });
    }).then((unlisten) => {
      this.unlisten = unlisten;
    });
  }

  close() {
    for (const c of this.connections) c.ws.terminate();
    this.wss.close();
  }

  /** @param {import('ws').WebSocket} ws @param {string} vsn */
  accept(ws, vsn) {
    /** @type {Connection} */
    const conn = { ws, vsn, channels: new Map() };
    this.connections.add(conn);
    ws.on('close', () => this.connections.delete(conn));
    ws.on('message', (data) => {
      const m = decode(vsn, data.toString());
      if (m) this.onMessage(conn, m);
    });
  }

  /** @param {Connection} conn @param {import('./protocol.mjs').Message} m */
  send(conn, m) {
    if (conn.ws.readyState === conn.ws.OPEN) conn.ws.send(encode(conn.vsn, m));
  }

  /** @param {Connection} conn @param {import('./protocol.mjs').Message} m @param {string} status @param {unknown} response */
  reply(conn, m, status, response) {
    this.send(conn, { topic: m.topic, event: 'phx_reply', payload: { status, response }, ref: m.ref, joinRef: m.joinRef });
  }

  /** @param {Connection} conn @param {import('./protocol.mjs').Message} m */
  onMessage(conn, m) {
    if (m.topic === 'phoenix' && m.event === 'heartbeat') return this.reply(conn, m, 'ok', {});
    if (m.event === 'phx_join') return this.join(conn, m);
    const ch = conn.channels.get(m.topic);
    if (m.event === 'access_token' && ch) {
      const who = this.standIn.credentials.token(String(m.payload?.access_token ?? ''));
      if ('caller' in who) ch.caller = who.caller;
      return undefined;
    }
    if (m.event === 'phx_leave') {
      conn.channels.delete(m.topic);
      return this.reply(conn, m, 'ok', {});
    }
    if (ch) return this.reply(conn, m, 'ok', {});
    return undefined;
  }

  /** @param {Connection} conn @param {import('./protocol.mjs').Message} m */
  join(conn, m) {
    const token = m.payload?.access_token;
    /** @type {Caller} */
    let caller = { role: 'anon', userId: null, claims: { role: 'anon' } };
    if (typeof token === 'string' && token) {
      const who = this.standIn.credentials.token(token);
      if ('error' in who) return this.reply(conn, m, 'error', { reason: who.reason === 'expired' ? 'Token has expired' : 'Invalid token' });
      caller = who.caller;
    }
    /** @type {Binding[]} */
    const bindings = [];
    for (const b of m.payload?.config?.postgres_changes ?? []) {
      let filter;
      try {
        filter = parseRowFilter(b.filter);
      } catch (err) {
        return this.reply(conn, m, 'error', { reason: /** @type {Error} */ (err).message });
      }
      bindings.push({ id: ++this.bindingSeq, event: String(b.event ?? '*'), schema: String(b.schema ?? 'public'), table: String(b.table ?? '*'), filterText: b.filter, filter });
    }
    conn.channels.set(m.topic, { topic: m.topic, joinRef: m.joinRef ?? m.ref, caller, bindings });
    this.reply(conn, m, 'ok', {
      postgres_changes: bindings.map((b) => ({ id: b.id, event: b.event, schema: b.schema, table: b.table, ...(b.filterText ? { filter: b.filterText } : {}) })),
    });
    if (bindings.length) {
      this.send(conn, { topic: m.topic, event: 'system', ref: null, joinRef: m.joinRef,
        payload: { message: 'Subscribed to PostgreSQL', status: 'ok', extension: 'postgres_changes', channel: m.topic.replace(/^realtime:/, '') } });
    }
    return undefined;
  }

  /** @param {string} table */
  async tableInfo(table) {
    let t = this.tables.get(table);
    if (!t) {
      const pg = this.standIn.db.pg;
      const quals = await pg.query(`select qual from pg_policies where schemaname = 'public' and tablename = $1
        and cmd in ('SELECT', 'ALL') and (roles && array['authenticated', 'public']::name[]) and qual is not null`, [table]);
      const cols = await pg.query(`select column_name as name, udt_name as type from information_schema.columns
        where table_schema = 'public' and table_name = $1 order by ordinal_position`, [table]);
      t = {
        quals: quals.rows.map((/** @type {any} */ r) => r.qual),
        columns: /** @type {any[]} */ (cols.rows),
        key: this.standIn.db.tables.get(table)?.primaryKey ?? ['id'],
      };
      this.tables.set(table, t);
    }
    return t;
  }

  /** Whether the subscriber's own policies admit this row. @param {Caller} caller @param {string} table @param {Record<string, unknown>} row */
  async visible(caller, table, row) {
    const t = await this.tableInfo(table);
    if (caller.role !== 'authenticated' || !t.quals.length) return false;
    const sql = `select exists (select 1 from json_populate_record(null::public."${table.replaceAll('"', '""')}", $1::json) r
      where ${t.quals.map((q) => `(${q})`).join(' or ')}) as ok`;
    const r = await this.standIn.db.as(caller, (tx) => tx.query(sql, [JSON.stringify(row)]));
    return Boolean(/** @type {any} */ (r.rows[0]).ok);
  }

  /** @param {string} payload */
  async deliver(payload) {
    const change = JSON.parse(payload);
    const row = change.type === 'DELETE' ? change.old_record : change.record;
    const t = await this.tableInfo(change.table);
    const keyOnly = (/** @type {Record<string, unknown> | null} */ r) => (r ? Object.fromEntries(t.key.map((k) => [k, r[k]])) : {});
    const data = {
      schema: change.schema, table: change.table, commit_timestamp: change.commit_timestamp, type: change.type,
      columns: t.columns, record: change.record ?? {}, old_record: keyOnly(change.old_record), errors: null,
    };
    for (const conn of this.connections) {
      for (const ch of conn.channels.values()) {
        const ids = ch.bindings.filter((b) =>
          (b.schema === '*' || b.schema === change.schema) && (b.table === '*' || b.table === change.table) &&
          (b.event === '*' || b.event === change.type) && rowMatches(b.filter, row)).map((b) => b.id);
        if (!ids.length || !(await this.visible(ch.caller, change.table, row))) continue;
        this.send(conn, { topic: ch.topic, event: 'postgres_changes', payload: { ids, data }, ref: null, joinRef: ch.joinRef });
      }
    }
  }
}
