// The page side of the shell bridge, injected at document creation into the
// main window's documents (main frame, main world) right after qwebchannel.js,
// both inside one closure (qt_shell.cpp): QWebChannel is a local of that
// closure, never a global. Defines window.__SHELL_INTERNALS__ before any page
// script; calls made before the channel is up wait in a queue.
//
// The engine delivers channel messages to qt.webChannelTransport.onmessage,
// so the transport must stay where it is; it is locked instead: our client
// talks through a private stand-in, the transport's onmessage is ours for
// good, its send is taken away from the page, and neither qt nor the
// transport can be replaced. A second client started by page code therefore
// fails at once and cannot take the bridge's messages.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) return;
  var QWC = QWebChannel;
  var defineProperty = Object.defineProperty;
  var transport = null;

  function refuse() { throw new Error('the channel transport belongs to the shell'); }

  // Moves the engine's transport behind a private stand-in (once it exists).
  function takeTransport() {
    var qt = window.qt;
    var nativeTransport = qt && qt.webChannelTransport;
    if (!nativeTransport || typeof nativeTransport.send !== 'function') return null;
    var send = nativeTransport.send.bind(nativeTransport);
    var own = { send: function (data) { send(data); }, onmessage: null };
    var deliver = function (message) { if (own.onmessage) own.onmessage(message); };
    defineProperty(nativeTransport, 'onmessage', { value: deliver, writable: false, configurable: false });
    defineProperty(nativeTransport, 'send', { value: refuse, writable: false, configurable: false });
    defineProperty(qt, 'webChannelTransport', { value: nativeTransport, writable: false, configurable: false });
    defineProperty(window, 'qt', { value: qt, writable: false, configurable: false });
    return own;
  }
  transport = takeTransport();
  var prefix = Math.random().toString(36).slice(2) + ':';
  var nextId = 1;
  var pending = new Map();
  var callbacks = new Map();
  var listeners = new Map();
  var queued = [];
  var nativeBridge = null;

  function whenReady(work) {
    if (nativeBridge) work(); else queued.push(work);
  }

  function fetchBytes(url, resolve, reject) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url, true);
    xhr.responseType = 'arraybuffer';
    xhr.onload = function () {
      if (xhr.status === 0 || xhr.status === 200) resolve(xhr.response);
      else reject('the raw reply could not be fetched (' + xhr.status + ')');
    };
    xhr.onerror = function () { reject('the raw reply could not be fetched'); };
    xhr.send();
  }

  function onReply(id, kind, payload) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (kind === 'bytes') { fetchBytes(payload, call.resolve, call.reject); return; }
    var value;
    try { value = JSON.parse(payload); } catch (e) { call.reject('malformed reply'); return; }
    if (kind === 'ok') call.resolve(value); else call.reject(value);
  }

  function onEvent(name, payload) {
    var handlers = listeners.get(name);
    if (!handlers) return;
    var value;
    try { value = JSON.parse(payload); } catch (e) { return; }
    handlers.forEach(function (handler, id) {
      try { handler({ event: name, id: id, payload: value }); } catch (e) { console.error(e); }
    });
  }

  function onChannel(channelId, payload) {
    var cb = callbacks.get(channelId);
    if (!cb) return;
    try { cb(JSON.parse(payload)); } catch (e) { console.error(e); }
  }

  function connect() {
    if (!transport) transport = takeTransport();
    if (!transport) { setTimeout(connect, 1); return; }
    new QWC(transport, function (channel) {
      var b = channel.objects.bridge;
      b.reply.connect(onReply);
      b.event.connect(onEvent);
      b.channelMessage.connect(onChannel);
      nativeBridge = b;
      queued.splice(0).forEach(function (work) { work(); });
    });
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = prefix + (nextId++);
      var text;
      try { text = JSON.stringify(args === undefined ? {} : args); } catch (e) { reject(String(e)); return; }
      pending.set(id, { resolve: resolve, reject: reject });
      whenReady(function () { nativeBridge.invoke(id, String(cmd), text); });
    });
  }

  function transformCallback(cb, once) {
    var id = prefix + 'c' + (nextId++);
    callbacks.set(id, once ? function (v) { callbacks.delete(id); cb(v); } : cb);
    return id;
  }

  function unregisterCallback(id) { callbacks.delete(id); }

  function listen(event, handler) {
    var id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return id;
  }

  function unlisten(event, id) {
    var handlers = listeners.get(event);
    if (handlers) handlers.delete(id);
  }

  // Links that leave the page (target _blank, or Ctrl/Shift held) go to the
  // system's handler instead of a new window.
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var a = e.target && e.target.closest ? e.target.closest('a') : null;
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var scheme = a.protocol;
    if (scheme !== 'http:' && scheme !== 'https:' && scheme !== 'mailto:' && scheme !== 'tel:') return;
    e.preventDefault();
    invoke('plugin:opener|open_url', { url: a.href }).catch(function () {});
  });

  // The web view's own zoom is off: Ctrl with the wheel (or a pinch, which
  // arrives as a Ctrl wheel) would change the page's scale behind the
  // application's back; zoom goes through the menu only. Listening on window
  // in the capture phase, first, so no page handler runs before.
  window.addEventListener('wheel', function (e) {
    if (e.ctrlKey) e.preventDefault();
  }, { capture: true, passive: false });

  Object.defineProperty(window, '__SHELL_INTERNALS__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      listen: listen,
      unlisten: unlisten,
      metadata: Object.freeze({
        currentWindow: Object.freeze({ label: 'main' }),
        currentWebview: Object.freeze({ windowLabel: 'main', label: 'main' })
      })
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
  connect();
})();
