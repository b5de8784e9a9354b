'use strict';
// Session list figures. Prints them; asserts nothing.
//
//   KORVANE_BUILD_DIR=$PWD/build-<you> node bench/page-session-list.js [runs] [--window]
//
// In headless Chromium on the real page (served by korvane-page-fixture): the time to rebuild
// the list (filter, sort, markup, and the layout it forces) for 200, 2,000 and 10,000 sessions,
// and of one whole refresh (request, JSON, unread rule, rebuild) against a loopback stand-in
// server. With --window, the same in the real workbench window (WebKitGTK under Xvfb, through
// WebKitWebDriver; needs a build with KORVANE_TEST_AUTOMATION=ON), and the CPU of the whole
// workbench process tree while logged in with 500 sessions refreshing every 2000 ms, window
// shown and window closed to the tray.
const fs = require('node:fs');
const http = require('node:http');
const h = require('../tests/page/harness');

const RUNS = Number(process.argv.find((a) => /^\d+$/.test(a))) || 15;
const WITH_WINDOW = process.argv.includes('--window');
const SIZES = [200, 2000, 10000];
const IDLE_SESSIONS = 500;
const IDLE_SECONDS = 30;

function makeSessions(count) {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const two = (n) => String(n).padStart(2, '0');
  return Array.from({ length: count }, (_, i) => ({
    player_id: (rnd() < 0.3 ? '玩家' : 'player') + (100000 + i),
    unread_num: rnd() < 0.1 ? 1 + Math.floor(rnd() * 20) : 0,
    status: rnd() < 0.03 ? 0 : 1,
    online: rnd() < 0.4,
    last_time: `2026-${two(1 + Math.floor(rnd() * 3))}-${two(1 + Math.floor(rnd() * 28))} ${two(Math.floor(rnd() * 24))}:${two(Math.floor(rnd() * 60))}:00`,
    last_seen: '2026-03-01 09:00:00',
    level: 1 + Math.floor(rnd() * 90),
    server: 's' + Math.floor(rnd() * 20),
    pay: Math.floor(rnd() * 10000),
    ip: '10.0.0.' + Math.floor(rnd() * 255),
    ip_area: '广东',
  }));
}

// Runs in the page (either engine): times `runs` rebuilds of the current list and `runs` whole
// refreshes, each up to the layout it forces, with a frame between runs so paints do not pile up.
async function measureInPage({ runs }) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const list = document.getElementById('sessionList');
  const settle = () => list.lastElementChild && list.lastElementChild.getBoundingClientRect().top;
  document.getElementById('login').style.display = 'none';
  document.getElementById('main').style.display = 'flex';
  await refreshSessions();
  const rebuild = [];
  const refresh = [];
  for (let i = 0; i < runs; i++) {
    await frame();
    let t0 = performance.now();
    renderSession(allSessions, '');
    settle();
    rebuild.push(performance.now() - t0);
    await frame();
    t0 = performance.now();
    await refreshSessions();
    settle();
    refresh.push(performance.now() - t0);
  }
  return { rebuild, refresh, shown: list.children.length };
}

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms`;
}

function report(engine, size, bytes, result) {
  console.log(`${engine}  ${String(size).padStart(6)} sessions (${(bytes / 1024).toFixed(0)} KiB JSON, ${result.shown} rows)`);
  console.log(`    rebuild        ${stats(result.rebuild)}`);
  console.log(`    whole refresh  ${stats(result.refresh)}`);
}

// A stand-in service server: logs in anyone and lists `current.sessions`.
function startStandIn(current) {
  const server = http.createServer((req, res) => {
    const head = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': 'Content-Type, X-Auth-Token',
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
      'Content-Type': 'application/json; charset=utf-8',
    };
    if (req.method === 'OPTIONS') { res.writeHead(204, head); res.end(); return; }
    const path = req.url.split('?')[0];
    let body = { code: 200 };
    if (path === '/api/cs/session_list') body = { code: 200, data: current.sessions };
    if (path === '/api/cs/login') body = { code: 200, token: 'bench', username: 'bench', demo: false };
    if (path === '/api/cs/kefu_nick') body = { code: 200, nick: '客服', avatar: '' };
    req.resume();
    req.on('end', () => { res.writeHead(200, head); res.end(current.text(body)); });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function jsonCache() {
  const cache = new Map();
  return (body) => {
    if (!body.data) return JSON.stringify(body);
    if (!cache.has(body.data)) cache.set(body.data, JSON.stringify(body));
    return cache.get(body.data);
  };
}

async function benchChromium() {
  const current = { sessions: [], text: jsonCache() };
  const server = await startStandIn(current);
  const port = server.address().port;
  const fixture = await h.startPageFixture({ config: { host: '127.0.0.1', port, scheme: 'http', quick_list: [] } });
  const browser = await h.launchChromium();
  try {
    for (const size of SIZES) {
      current.sessions = makeSessions(size);
      const s = await h.openWorkbench(browser, { fixture, clock: false });
      const result = await s.page.evaluate(measureInPage, { runs: RUNS });
      report('Chromium', size, current.text({ data: current.sessions }).length, result);
      await s.close();
    }
  } finally {
    await browser.close();
    await fixture.stop();
    server.close();
  }
}

// CPU seconds (user + system) of every process in the tree so far.
function cpuSeconds(pids) {
  const tick = 100;
  let total = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
    } catch { /* the process ended */ }
  }
  return total;
}

async function cpuShare(pids, seconds) {
  const before = cpuSeconds(pids);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return (cpuSeconds(pids) - before) / ((Date.now() - t0) / 1000);
}

async function benchWindow() {
  const { By } = require('selenium-webdriver');
  const { startDesktop } = require('../tests/desktop/harness/desktop');
  const { startWebDriverSession } = require('../tests/desktop/harness/webdriver');
  const { waitFor } = require('../tests/desktop/harness/processes');
  const {
    makeWorkFolder, removeWorkFolder, findWindow, closeWindow, processTree,
  } = require('../tests/desktop/harness/workbench');

  const current = { sessions: [], text: jsonCache() };
  const server = await startStandIn(current);
  const config = JSON.stringify({ host: '127.0.0.1', port: server.address().port, scheme: 'http', quick_list: [] });
  const desktop = await startDesktop();
  const runInWindow = (driver, fn, arg) => driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     (${fn})(arguments[0]).then(done, (e) => done({ error: String(e && e.stack || e) }));`, arg);
  try {
    for (const size of SIZES) {
      current.sessions = makeSessions(size);
      const cwd = makeWorkFolder({ config });
      const session = await startWebDriverSession(desktop, cwd);
      try {
        const driver = session.driver;
        await driver.manage().setTimeouts({ script: 600000 });
        await waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'page' });
        const result = await runInWindow(driver, measureInPage, { runs: RUNS });
        if (result.error) throw new Error(result.error);
        report('WebKitGTK', size, current.text({ data: current.sessions }).length, result);
      } finally {
        await session.stop();
        removeWorkFolder(cwd);
      }
    }

    current.sessions = makeSessions(IDLE_SESSIONS);
    const cwd = makeWorkFolder({ config });
    const session = await startWebDriverSession(desktop, cwd);
    try {
      const driver = session.driver;
      // Found before login: the first refresh marks the title.
      const windowId = await findWindow(desktop, session.workbenchPid);
      await waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'page' });
      await driver.findElement(By.id('user')).sendKeys('bench');
      await driver.findElement(By.id('pwd')).sendKeys('bench');
      await driver.findElement(By.css('.login-btn')).click();
      await waitFor(() => driver.executeScript('return allSessions.length > 0'), { what: 'first refresh' });
      await new Promise((r) => setTimeout(r, 5000));
      const pids = processTree(session.workbenchPid);
      const shown = await cpuShare(pids, IDLE_SECONDS);
      await closeWindow(desktop, windowId);
      await new Promise((r) => setTimeout(r, 5000));
      const hidden = await cpuShare(pids, IDLE_SECONDS);
      console.log(`WebKitGTK  idle, logged in, ${IDLE_SESSIONS} sessions refreshing every 2000 ms (${pids.length} processes, ${IDLE_SECONDS} s each):`);
      console.log(`    window shown   ${(shown * 100).toFixed(1)} % of one core`);
      console.log(`    window hidden  ${(hidden * 100).toFixed(1)} % of one core`);
    } finally {
      await session.stop();
      removeWorkFolder(cwd);
    }
  } finally {
    await desktop.stop();
    server.close();
  }
}

(async () => {
  console.log(`page-session-list: ${RUNS} runs per figure`);
  await benchChromium();
  if (WITH_WINDOW) await benchWindow();
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
