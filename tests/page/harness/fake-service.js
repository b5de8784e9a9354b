'use strict';
// A scriptable stand-in for the service server on a loopback port of its own: each test says
// what each path answers and reads back what the page sent.
const http = require('node:http');

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type, X-Auth-Token',
};
const NOT_SCRIPTED = { status: 404, json: { code: 404, msg: 'no answer scripted' } };

function bodyOf(reply) {
  if (reply.json !== undefined) return { type: 'application/json; charset=utf-8', data: Buffer.from(JSON.stringify(reply.json)) };
  if (reply.html !== undefined) return { type: 'text/html; charset=utf-8', data: Buffer.from(reply.html) };
  if (reply.body !== undefined) {
    const data = Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(String(reply.body));
    return { type: reply.type || 'text/plain; charset=utf-8', data };
  }
  return { type: 'text/plain; charset=utf-8', data: Buffer.alloc(0) };
}

function logEntry(req, raw) {
  const url = new URL(req.url, 'http://x');
  const body = raw.toString('utf8');
  let json;
  try { json = body ? JSON.parse(body) : undefined; } catch { json = undefined; }
  return {
    method: req.method,
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    url: req.url,
    headers: req.headers,
    raw,
    body,
    json,
    at: Date.now(),
  };
}

async function startFakeService() {
  const routes = new Map(); // "METHOD path" -> list of replies; the last one repeats
  const log = [];
  const sockets = new Set();
  const timers = new Set();
  const later = (ms, fn) => { const t = setTimeout(() => { timers.delete(t); fn(); }, ms); timers.add(t); };

  function pickReply(entry) {
    const key = `${entry.method} ${entry.path}`;
    const list = routes.get(key);
    if (!list) return entry.method === 'OPTIONS' ? { preflight: true } : NOT_SCRIPTED;
    const reply = list.length > 1 ? list.shift() : list[0];
    return typeof reply === 'function' ? reply(entry) : reply;
  }

  function send(res, reply) {
    if (reply.hang) return; // never answers; the socket is closed when the server stops
    const cors = reply.cors === false ? {} : CORS;
    if (reply.preflight) {
      res.writeHead(204, { ...CORS, 'Access-Control-Max-Age': '0' });
      res.end();
      return;
    }
    if (reply.redirect !== undefined) {
      res.writeHead(reply.status || 302, { ...cors, Location: reply.redirect, ...reply.headers });
      res.end();
      return;
    }
    const { type, data } = bodyOf(reply);
    // No Content-Length on slow bodies, so the page cannot finish before the last chunk.
    const slow = reply.stallBody || reply.trickleMs;
    const head = { ...cors, 'Content-Type': type, 'Cache-Control': 'no-store', ...reply.headers };
    if (!slow) head['Content-Length'] = data.length;
    res.writeHead(reply.status || 200, head);
    if (reply.stallBody) { res.write(data.subarray(0, Math.floor(data.length / 2))); return; }
    if (!reply.trickleMs) { res.end(data); return; }
    const chunks = reply.chunks || 10;
    const size = Math.max(1, Math.ceil(data.length / chunks));
    let at = 0;
    const next = () => {
      if (res.destroyed) return;
      res.write(data.subarray(at, at + size));
      at += size;
      if (at >= data.length) res.end(); else later(reply.trickleMs, next);
    };
    next();
  }

  const server = http.createServer((req, res) => {
    const parts = [];
    req.on('data', (d) => parts.push(d));
    req.on('end', () => {
      const entry = logEntry(req, Buffer.concat(parts));
      log.push(entry);
      let reply;
      try { reply = pickReply(entry) || NOT_SCRIPTED; } catch (e) { reply = { status: 500, body: String(e) }; }
      if (reply.delayMs) later(reply.delayMs, () => send(res, reply)); else send(res, reply);
    });
  });
  server.keepAliveTimeout = 1000;
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;

  const fake = {
    port,
    base: `http://127.0.0.1:${port}`,
    log,
    // Scripts the answers of one path; several replies are given in turn, the last one repeats.
    answer(method, path, ...replies) {
      routes.set(`${method.toUpperCase()} ${path}`, replies);
      return fake;
    },
    // Forgets every scripted answer and every logged request (call it before each test).
    reset() {
      routes.clear();
      log.length = 0;
      return fake;
    },
    // Logged requests, preflights left out unless asked for by method.
    requests(method, path) {
      return log.filter((e) => (method ? e.method === method.toUpperCase() : e.method !== 'OPTIONS')
        && (path === undefined || e.path === path));
    },
    // Resolves with the first logged request that matches, waiting in real time.
    async waitForRequest(match, timeoutMs = 5000) {
      const test = typeof match === 'function' ? match
        : (e) => e.path === match && e.method !== 'OPTIONS';
      const until = Date.now() + timeoutMs;
      for (;;) {
        const hit = log.find(test);
        if (hit) return hit;
        if (Date.now() > until) throw new Error(`no request matched ${match} within ${timeoutMs} ms`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    async stop() {
      for (const t of timers) clearTimeout(t);
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
  return fake;
}

module.exports = { startFakeService };
