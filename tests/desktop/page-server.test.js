'use strict';
// The page server as the running workbench serves it: routes, Host check, loopback only.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startDesktop } = require('./harness/desktop');
const {
  makeWorkFolder, removeWorkFolder, launchWorkbench, findWindow, pageServerPort, httpRequest,
  processTree, listeningSockets,
} = require('./harness/workbench');

const CONFIG_TEXT = '{\n  "host": "10.0.0.5",\n  "port": 8080,\n  "quick_list": [\n    {\n      "id": 1,\n      "text": "您好"\n    }\n  ],\n  "scheme": "https",\n  "extra": true\n}';

let desktop;
let workbench;
let port;

before(async () => {
  desktop = await startDesktop({ tray: false });
  workbench = launchWorkbench(desktop, makeWorkFolder({ config: CONFIG_TEXT }));
  await findWindow(desktop, workbench.pid);
  port = await pageServerPort(workbench.pid);
});

after(async () => {
  await workbench?.stop();
  if (workbench) removeWorkFolder(workbench.cwd);
  await desktop?.stop();
});

test('/ serves the page filled from config.json', { timeout: 20000 }, async () => {
  const page = await httpRequest({ port });
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /text\/html/);
  // Plain includes: a failing match must not print the whole page.
  assert.ok(/id="srvHost"[^>]*value="10\.0\.0\.5"/.test(page.body), 'host box holds the stored host');
  assert.ok(/id="srvPort"[^>]*value="8080"/.test(page.body), 'port box holds the stored port');
  assert.ok(/<option value="https" selected>/.test(page.body), 'https is the selected scheme');
  assert.ok(page.body.includes('https://10.0.0.5:8080'), 'the page carries the API base');
  assert.ok(!page.body.includes('{{'), 'no template marker is left');
});

test('/config.json answers the settings object read at start', { timeout: 20000 }, async () => {
  const answer = await httpRequest({ port, path: '/config.json' });
  assert.equal(answer.status, 200);
  assert.match(answer.headers['content-type'], /application\/json/);
  assert.deepEqual(JSON.parse(answer.body), JSON.parse(CONFIG_TEXT));
});

test('/save_quick answers POST with "ok", refuses GET and stores nothing', { timeout: 20000 }, async () => {
  const configPath = path.join(workbench.cwd, 'config.json');
  const before = fs.statSync(configPath).mtimeMs;
  const posted = await httpRequest({ port, method: 'POST', path: '/save_quick', body: '{"quick_list":[]}' });
  assert.equal(posted.status, 200);
  assert.equal(posted.body, 'ok');
  const fetched = await httpRequest({ port, path: '/save_quick' });
  assert.notEqual(fetched.status, 200);
  assert.notEqual(fetched.body, 'ok');
  assert.equal(fs.readFileSync(configPath, 'utf8'), CONFIG_TEXT);
  assert.equal(fs.statSync(configPath).mtimeMs, before);
});

test('only our own Host header is answered', { timeout: 20000 }, async () => {
  const cases = [
    { host: `127.0.0.1:${port}`, status: 200 },
    { host: `localhost:${port}`, status: 200 },
    { host: 'evil.example', status: 403 },
    { host: `evil.example:${port}`, status: 403 },
    { host: `127.0.0.1:${port + 1}`, status: 403 },
    { host: '127.0.0.1', status: 403 },
  ];
  for (const { host, status } of cases) {
    for (const route of ['/', '/config.json']) {
      const answer = await httpRequest({ port, host, path: route });
      assert.equal(answer.status, status, `Host ${host} on ${route}`);
      if (status === 403) assert.doesNotMatch(answer.body, /srvHost|10\.0\.0\.5/, `Host ${host} on ${route}`);
    }
  }
});

test('nothing in the process tree listens beyond 127.0.0.1', { timeout: 20000 }, async () => {
  const sockets = listeningSockets(processTree(workbench.pid));
  assert.ok(sockets.some((socket) => socket.port === port), 'the page server socket is seen');
  for (const socket of sockets) assert.equal(socket.address, '127.0.0.1', `listening on ${socket.address}:${socket.port}`);
});
