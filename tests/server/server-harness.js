'use strict';
// Starts the built korvane-demo-server on a free port with a temporary data folder,
// and small helpers to talk to it.
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const buildDir = process.env.KORVANE_BUILD_DIR || path.join(__dirname, '..', '..', 'build-test');
const serverBinary = path.join(buildDir, 'server', 'korvane-demo-server');

// settings: written as settings.json before the first start (small limits for tests).
// reuseDataDir: start on the folder of an earlier run instead of a new one.
// prefix: a command that execs the server, such as taskset for the benchmark.
async function startServer({ settings, args = [], reuseDataDir, prefix = [] } = {}) {
  const dataDir = reuseDataDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-server-test-'));
  if (settings) fs.writeFileSync(path.join(dataDir, 'settings.json'), JSON.stringify(settings));
  const command = [...prefix, serverBinary, '--port', '0', '--data', dataDir, ...args];
  const child = spawn(command[0], command.slice(1), {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const firstLine = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('server did not start: ' + stderr)), 20000);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line); });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited ${code}: ${stderr}`)); });
  });
  const match = /^listening on (http:\/\/127\.0\.0\.1:(\d+))$/.exec(firstLine);
  if (!match) throw new Error('unexpected first line: ' + firstLine);
  const server = {
    base: match[1],
    port: Number(match[2]),
    dataDir,
    child,
    stderr: () => stderr,
    settings: () => JSON.parse(fs.readFileSync(path.join(dataDir, 'settings.json'), 'utf8')),
    // Ends the server with SIGTERM and answers its exit code.
    async stop({ keepData = false } = {}) {
      let code = child.exitCode;
      if (code === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        code = await exited;
      }
      if (!keepData) fs.rmSync(dataDir, { recursive: true, force: true });
      return code;
    },
  };
  return server;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Logs in, waiting out the once-a-second login limit when another test just used the account.
async function login(server, username, password) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const res = await postJson(server, '/api/cs/login', { username, password });
    if (res.status !== 429) {
      if (res.body.code !== 200) throw new Error(`login ${username} failed: ${JSON.stringify(res.body)}`);
      return res.body.token;
    }
    await sleep(1100);
  }
  throw new Error(`login ${username} kept being refused as too fast`);
}

async function call(server, urlPath, { method = 'GET', token, body, headers = {} } = {}) {
  const h = { ...headers };
  if (token) h['X-Auth-Token'] = token;
  if (body !== undefined && !(body instanceof FormData)) h['Content-Type'] ??= 'application/json';
  const payload = body === undefined || typeof body === 'string' || body instanceof FormData || Buffer.isBuffer(body)
    ? body : JSON.stringify(body);
  const res = await fetch(server.base + urlPath, { method, headers: h, body: payload, redirect: 'manual' });
  const text = await res.text();
  let parsed;
  try { parsed = JSON.parse(text); } catch { parsed = undefined; }
  return { status: res.status, headers: res.headers, text, body: parsed };
}

const getJson = (server, urlPath, token) => call(server, urlPath, { token });
const postJson = (server, urlPath, body, token) => call(server, urlPath, { method: 'POST', body, token });

// A request whose path goes out exactly as written (fetch would resolve "..") and
// whose bytes on the wire can be counted.
function rawRequest(server, rawPath, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: rawPath, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, bytes: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

// Test pictures made with ImageMagick, so their content is real whatever they are called.
function makePicture(dir, name, convertArgs) {
  const file = path.join(dir, name);
  const r = spawnSync('convert', [...convertArgs, file]);
  if (r.status !== 0) throw new Error('convert failed: ' + r.stderr);
  return fs.readFileSync(file);
}

// [r, g, b] of one pixel of a picture, read by ImageMagick.
function pixelColour(bytes, x, y) {
  const r = spawnSync('convert', ['-', '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:'], { input: bytes });
  if (r.status !== 0) throw new Error('convert failed: ' + r.stderr);
  return String(r.stdout).split(',').map(Number);
}

// Width and height from a JPEG's start-of-frame segment.
function jpegSize(bytes) {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) throw new Error('not a JPEG');
  let at = 2;
  while (at < bytes.length) {
    if (bytes[at] !== 0xff) throw new Error('bad JPEG segment');
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc3) {
      return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    }
    at += 2 + length;
  }
  throw new Error('JPEG without a frame header');
}

module.exports = { startServer, login, call, getJson, postJson, rawRequest, makePicture, jpegSize, pixelColour, sleep };
