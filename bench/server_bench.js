'use strict';
// Demo server figures, run by hand:  KORVANE_BUILD_DIR=build-xyz node bench/server_bench.js
// session_list latency with 1,000 sessions, its bytes on the wire with and without
// compression, and msg_list poll throughput with the server pinned to one core.
// Loopback only; every loop is bounded by a count and a time.
const http = require('node:http');
const { startServer, login } = require('../tests/server/server-harness');

const SESSIONS = 1000;
const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });

function request(server, path, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path, method, headers, agent }, (res) => {
      let bytes = 0;
      res.on('data', (c) => { bytes += c.length; });
      res.on('end', () => resolve({ status: res.statusCode, bytes }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

// Server CPU time (user + system) in ms, so figures hold even on a busy shared machine.
const fs = require('node:fs');
const CLOCK_TICKS = 100;
function serverCpuMs(server) {
  const fields = fs.readFileSync(`/proc/${server.child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / CLOCK_TICKS;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

async function latency(server, path, headers, rounds) {
  const times = [];
  const cpu0 = serverCpuMs(server);
  const stopAt = Date.now() + 20000;
  for (let i = 0; i < rounds && Date.now() < stopAt; i++) {
    const t0 = process.hrtime.bigint();
    await request(server, path, { headers });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const cpuPerRequest = (serverCpuMs(server) - cpu0) / times.length;
  return { n: times.length, median: percentile(times, 0.5), p95: percentile(times, 0.95), cpuPerRequest };
}

async function throughput(server, path, headers, seconds, inFlight) {
  let done = 0;
  const stopAt = Date.now() + seconds * 1000;
  const worker = async () => {
    while (Date.now() < stopAt) {
      const res = await request(server, path, { headers });
      if (res.status !== 200) throw new Error(`status ${res.status}`);
      done++;
    }
  };
  const t0 = Date.now();
  const cpu0 = serverCpuMs(server);
  await Promise.all(Array.from({ length: inFlight }, worker));
  const cpuSeconds = (serverCpuMs(server) - cpu0) / 1000;
  return { wall: done / ((Date.now() - t0) / 1000), perCpuSecond: done / cpuSeconds };
}

async function main() {
  // The server gets core 0 alone (as far as taskset can promise on a shared machine).
  const server = await startServer({ prefix: ['taskset', '-c', '0'] });
  try {
    const token = await login(server, 'agent', 'agent123');
    const gameKey = server.settings().game_key;
    const existing = JSON.parse(await new Promise((resolve) => {
      http.get({ host: '127.0.0.1', port: server.port, path: '/api/cs/session_list', headers: { 'X-Auth-Token': token } },
        (res) => { let t = ''; res.on('data', (c) => { t += c; }); res.on('end', () => resolve(t)); });
    })).data.length;
    for (let i = existing; i < SESSIONS; i++) {
      await request(server, '/api/game/player_send', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Game-Key': gameKey },
        body: JSON.stringify({ player_id: `bench-${100000 + i}`, content: `玩家消息 ${i}` }),
      });
    }
    const auth = { 'X-Auth-Token': token };
    console.log(`session_list with ${SESSIONS} sessions`);
    for (const [label, enc] of [['identity', undefined], ['gzip', 'gzip'], ['br only', 'br']]) {
      const headers = enc ? { ...auth, 'Accept-Encoding': enc } : auth;
      const { bytes } = await request(server, '/api/cs/session_list', { headers });
      const l = await latency(server, '/api/cs/session_list', headers, 200);
      const at2Mbit = (bytes * 8) / 2e6 * 1000;
      console.log(`  ${label.padEnd(8)} ${String(bytes).padStart(7)} bytes on the wire (${at2Mbit.toFixed(0)} ms at 2 Mbit/s)` +
        `  latency median ${l.median.toFixed(2)} ms, p95 ${l.p95.toFixed(2)} ms over ${l.n} requests,` +
        ` server CPU ${l.cpuPerRequest.toFixed(2)} ms/request`);
    }

    const first = await new Promise((resolve) => {
      http.get({ host: '127.0.0.1', port: server.port, path: '/api/cs/msg_list?player_id=1000001&limit=60', headers: auth },
        (res) => { let t = ''; res.on('data', (c) => { t += c; }); res.on('end', () => resolve(JSON.parse(t))); });
    });
    const lastId = first.data.at(-1).id;
    console.log('msg_list throughput, server on one core, 8 requests in flight, 5 s each');
    console.log(`  (load average now ${require('node:os').loadavg()[0].toFixed(1)} on ${require('node:os').cpus().length} cores)`);
    const poll = await throughput(server, `/api/cs/msg_list?player_id=1000001&after_id=${lastId}&limit=100`, auth, 5, 8);
    const show = (t) => `${t.wall.toFixed(0)} requests/s (${t.perCpuSecond.toFixed(0)} per second of server CPU)`;
    console.log(`  poll after the last id (empty page)   ${show(poll)}`);
    const page = await throughput(server, '/api/cs/msg_list?player_id=1000001&limit=60', { ...auth, 'Accept-Encoding': 'gzip' }, 5, 8);
    console.log(`  first page of 60, gzip                 ${show(page)}`);
  } finally {
    agent.destroy();
    await server.stop();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
