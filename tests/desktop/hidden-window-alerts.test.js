'use strict';
// A window closed to the tray keeps refreshing the session list every 2000 ms and keeps
// alerting: after a player writes, the title marker and the tray flashing follow within 3 s,
// right after hiding and again after minutes hidden (long enough for any timer throttling).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { By } = require('selenium-webdriver');
const { startDesktop } = require('./harness/desktop');
const { waitFor, sleep } = require('./harness/processes');
const { startWebDriverSession } = require('./harness/webdriver');
const {
  ORIGINAL_TITLE, makeWorkFolder, removeWorkFolder, findWindow, windowTitle, windowInfo, closeWindow,
  findTrayIcon, grabPixels,
} = require('./harness/workbench');
const { startServer } = require('../server/server-harness');

const ALERT_TITLE = '(有新消息) ' + ORIGINAL_TITLE;
const ALERT_DEADLINE_MS = 3000;
const HIDDEN_MINUTES = 4;

let desktop;
let server;
let session;
let cwd;

before(async () => {
  desktop = await startDesktop();
  server = await startServer();
});
after(async () => {
  await session?.stop();
  if (cwd) removeWorkFolder(cwd);
  await server?.stop();
  await desktop?.stop();
});

async function playerWrites(playerId, content) {
  const res = await fetch(`${server.base}/api/game/player_send`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Game-Key': server.settings().game_key },
    body: JSON.stringify({ player_id: playerId, content }),
  });
  assert.equal((await res.json()).code, 200, 'the player message is stored');
}

// Distinct looks of the tray icon over `ms`: one while still, two while flashing (0.45 s each).
async function trayLooks(trayIcon, ms = 1300) {
  const looks = new Set();
  const end = Date.now() + ms;
  while (Date.now() < end) {
    looks.add(crypto.createHash('sha1').update(await grabPixels(desktop, trayIcon)).digest('hex'));
    await sleep(80);
  }
  return looks.size;
}

// The player writes; the marker must reach the window title within the deadline, and the tray
// must be flashing once it has.
async function expectAlertAfterPlayerWrites(windowId, trayIcon, content) {
  const sentAt = Date.now();
  await playerWrites('hidden-test-player', content);
  await waitFor(async () => (await windowTitle(desktop, windowId)) === ALERT_TITLE,
    { timeout: ALERT_DEADLINE_MS, interval: 100, what: `title marker within ${ALERT_DEADLINE_MS} ms of "${content}"` });
  const markedAfter = Date.now() - sentAt;
  assert.ok(await trayLooks(trayIcon) >= 2, 'the tray icon flashes');
  assert.equal((await windowInfo(desktop, windowId)).viewable, false, 'the window stayed hidden');
  return markedAfter;
}

// Back to the normal title and a still tray, as opening the conversation does.
async function clearAlert(driver, windowId, trayIcon) {
  await driver.executeScript('clearNewMsgTitle()');
  await waitFor(async () => (await windowTitle(desktop, windowId)) === ORIGINAL_TITLE, { what: 'normal title' });
  await sleep(600);
  assert.equal(await trayLooks(trayIcon), 1, 'the tray icon is still');
}

test('a hidden window keeps refreshing and alerting, also after minutes hidden', { timeout: (HIDDEN_MINUTES + 3) * 60000 }, async () => {
  cwd = makeWorkFolder({
    config: JSON.stringify({ host: '127.0.0.1', port: server.port, scheme: 'http', quick_list: [] }),
  });
  session = await startWebDriverSession(desktop, cwd);
  const driver = session.driver;
  const windowId = await findWindow(desktop, session.workbenchPid);
  const trayIcon = await findTrayIcon(desktop);
  await waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'the page' });

  await driver.findElement(By.id('user')).sendKeys('agent');
  await driver.findElement(By.id('pwd')).sendKeys('agent123');
  await driver.findElement(By.css('.login-btn')).click();
  await waitFor(() => driver.findElement(By.id('main')).isDisplayed(), { what: 'the main view' });
  // Note when each refresh asks for the list; the refresh timer calls `api` by its page-wide name.
  await driver.executeScript(`
    const send = api;
    window.listAskTimes = [];
    window.api = (url, opt) => {
      if (url === '/cs/session_list') window.listAskTimes.push(Date.now());
      return send(url, opt);
    };`);
  await sleep(3500); // clear of any alert the first refresh raised, and of its throttle
  await clearAlert(driver, windowId, trayIcon);

  await closeWindow(desktop, windowId);
  await waitFor(async () => !(await windowInfo(desktop, windowId)).viewable, { what: 'the window to hide' });
  const first = await expectAlertAfterPlayerWrites(windowId, trayIcon, '刚隐藏就来消息');
  await clearAlert(driver, windowId, trayIcon);

  await driver.executeScript('window.listAskTimes = []');
  await sleep(HIDDEN_MINUTES * 60000);
  const asks = await driver.executeScript('return window.listAskTimes');
  const gaps = asks.slice(1).map((t, i) => t - asks[i]).sort((a, b) => a - b);
  const median = gaps[Math.floor(gaps.length / 2)];
  // Throttled hidden timers tick every 3000 ms; the refresh must keep its 2000 ms.
  assert.ok(median < 2500, `median gap between refreshes while hidden: ${median} ms (${asks.length} refreshes)`);
  const later = await expectAlertAfterPlayerWrites(windowId, trayIcon, `隐藏${HIDDEN_MINUTES}分钟后来消息`);
  console.log(`# marker after ${first} ms right after hiding, ${later} ms after ${HIDDEN_MINUTES} min hidden; `
    + `median refresh gap ${median} ms, largest ${gaps.at(-1)} ms`);
});
