// Asks the application's window to close the way a window manager does when
// the user clicks its close button: a WM_DELETE_WINDOW client message sent to
// the top-level window over the test's own X display (Xvfb runs without a
// window manager here). Speaks just enough of the X11 protocol for that:
// connection set-up with the display's cookie, InternAtom, QueryTree,
// GetProperty and SendEvent.
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';

const pad4 = (n) => (4 - (n % 4)) % 4;

/** The first entry of an Xauthority file: display number, cookie name and data. */
export function readXauthority(file) {
  const bytes = readFileSync(file);
  let at = 2; // family
  const field = () => {
    const length = bytes.readUInt16BE(at);
    const value = bytes.subarray(at + 2, at + 2 + length);
    at += 2 + length;
    return value;
  };
  field(); // address
  const display = field().toString('latin1');
  const name = field();
  const data = field();
  return { display, name, data };
}

class XConnection {
  constructor(socket) {
    this.socket = socket;
    this.buffer = Buffer.alloc(0);
    this.waiting = null;
    socket.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      this.waiting?.();
    });
  }

  /** Waits until `n` bytes are buffered and takes them. */
  async take(n) {
    while (this.buffer.length < n) {
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the X server did not answer')), 10000);
        this.waiting = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
    const out = this.buffer.subarray(0, n);
    this.buffer = this.buffer.subarray(n);
    return out;
  }

  /** The reply to the last request (events in between are skipped). */
  async reply() {
    for (;;) {
      const head = await this.take(32);
      if (head[0] === 0) throw new Error(`X error ${head[1]} on request ${head[10]}`);
      if (head[0] !== 1) continue; // an event
      const extra = head.readUInt32LE(4) * 4;
      return Buffer.concat([head, await this.take(extra)]);
    }
  }

  send(bytes) {
    this.socket.write(bytes);
  }

  async internAtom(name) {
    const text = Buffer.from(name, 'latin1');
    const req = Buffer.alloc(8 + text.length + pad4(text.length));
    req.writeUInt8(16, 0);
    req.writeUInt16LE(req.length / 4, 2);
    req.writeUInt16LE(text.length, 4);
    text.copy(req, 8);
    this.send(req);
    return (await this.reply()).readUInt32LE(8);
  }

  async children(window) {
    const req = Buffer.alloc(8);
    req.writeUInt8(15, 0);
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    this.send(req);
    const rep = await this.reply();
    const count = rep.readUInt16LE(16);
    return Array.from({ length: count }, (_, i) => rep.readUInt32LE(32 + i * 4));
  }

  /** A property's raw value (empty when the window has none). */
  async property(window, atom) {
    const req = Buffer.alloc(24);
    req.writeUInt8(20, 0);
    req.writeUInt16LE(6, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(atom, 8);
    req.writeUInt32LE(0, 12); // any type
    req.writeUInt32LE(0, 16);
    req.writeUInt32LE(1024, 20);
    this.send(req);
    const rep = await this.reply();
    const format = rep[1];
    const length = rep.readUInt32LE(16) * (format / 8);
    return rep.subarray(32, 32 + length);
  }

  sendClientMessage(window, type, data) {
    const req = Buffer.alloc(44);
    req.writeUInt8(25, 0);
    req.writeUInt16LE(11, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(0, 8); // no event mask: delivered to the window's owner
    req.writeUInt8(33, 12); // ClientMessage
    req.writeUInt8(32, 13); // format
    req.writeUInt32LE(window, 16);
    req.writeUInt32LE(type, 20);
    data.forEach((v, i) => req.writeUInt32LE(v, 24 + i * 4));
    this.send(req);
  }
}

async function open(xauthority) {
  const { display, name, data } = readXauthority(xauthority);
  const socket = connect(`/tmp/.X11-unix/X${display}`);
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  socket.on('error', () => {}); // a broken connection shows as a request that is not answered
  const x = new XConnection(socket);
  const setup = Buffer.alloc(12 + name.length + pad4(name.length) + data.length + pad4(data.length));
  setup.write('l', 0, 'latin1'); // little-endian
  setup.writeUInt16LE(11, 2);
  setup.writeUInt16LE(0, 4);
  setup.writeUInt16LE(name.length, 6);
  setup.writeUInt16LE(data.length, 8);
  name.copy(setup, 12);
  data.copy(setup, 12 + name.length + pad4(name.length));
  x.send(setup);
  const head = await x.take(8);
  const body = await x.take(head.readUInt16LE(6) * 4);
  if (head[0] !== 1) throw new Error(`the X server refused the connection: ${body.toString('latin1')}`);
  const vendorLength = body.readUInt16LE(16);
  const formats = body[21];
  const screens = 32 + vendorLength + pad4(vendorLength) + formats * 8;
  x.root = body.readUInt32LE(screens);
  return x;
}

/**
 * The top-level windows titled `title` that take WM_DELETE_WINDOW, as the
 * display holds them now.
 */
async function closableWindows(x, title) {
  const [protocols, deleteWindow, netName] = [
    await x.internAtom('WM_PROTOCOLS'),
    await x.internAtom('WM_DELETE_WINDOW'),
    await x.internAtom('_NET_WM_NAME'),
  ];
  const found = [];
  for (const window of await x.children(x.root)) {
    const name = (await x.property(window, netName)).toString('utf8');
    if (name !== title) continue;
    const taken = await x.property(window, protocols);
    const atoms = Array.from({ length: taken.length / 4 }, (_, i) => taken.readUInt32LE(i * 4));
    if (atoms.includes(deleteWindow)) found.push(window);
  }
  return { found, protocols, deleteWindow };
}

/** How many windows titled `title` the display shows. */
export async function countWindows(xauthority, title) {
  const x = await open(xauthority);
  try {
    return (await closableWindows(x, title)).found.length;
  } finally {
    x.socket.destroy();
  }
}

/** Sends the window titled `title` a close request; fails unless exactly one such window exists. */
export async function requestWindowClose(xauthority, title) {
  const x = await open(xauthority);
  try {
    const { found, protocols, deleteWindow } = await closableWindows(x, title);
    if (found.length !== 1) throw new Error(`expected one window titled ${title}, found ${found.length}`);
    x.sendClientMessage(found[0], protocols, [deleteWindow, 0, 0, 0, 0]);
    // A request with a reply after the event: once it answers, the event was sent.
    await x.internAtom('WM_PROTOCOLS');
  } finally {
    x.socket.destroy();
  }
}
