'use strict';
// The page in the real window with the real bridge, driven through WebKitWebDriver.
const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const { startDesktop } = require('./harness/desktop');
const { waitFor, sleep } = require('./harness/processes');
const { startWebDriverSession } = require('./harness/webdriver');
const { makeRecordingBrowser } = require('./harness/system-browser');
const { FALLBACK_BLUE, FALLBACK_BLUE_DIMMED, sameColour } = require('./harness/tray-colours');
const {
  ORIGINAL_TITLE, makeWorkFolder, removeWorkFolder, findWindow, windowTitle, findTrayIcon, trayIconPresent,
  clickAt, openTrayMenu, grabPixels, pixelAt, httpRequest,
} = require('./harness/workbench');

const OPERATIONS = ['getLocalConfig', 'saveQuickList', 'saveHostPort', 'start_flash', 'stop_flash',
  'set_window_title', 'play_msg_sound'];

let desktop;
let session;
let cwd;

before(async () => { desktop = await startDesktop(); });
after(async () => { await desktop?.stop(); });
afterEach(async () => {
  await session?.stop();
  if (cwd) removeWorkFolder(cwd);
  session = null;
  cwd = null;
});

async function startSession(folderOptions, extraEnv) {
  cwd = makeWorkFolder(folderOptions);
  session = await startWebDriverSession(desktop, cwd, extraEnv);
  await waitFor(() => session.driver.executeScript('return document.readyState === "complete"'),
    { what: 'the page to load' });
  return session.driver;
}

// Calls window.hostApi[op](...args) in the page: {value} when it resolves, {error} when it rejects.
function callBridge(driver, op, ...args) {
  return driver.executeAsyncScript(`
    const [op, args, done] = arguments;
    window.hostApi[op](...args).then((value) => done({ value: value ?? null, type: typeof value }),
                                     (error) => done({ error: String(error && error.message) }));`, op, args);
}

async function trayCentre(trayIcon) {
  const pixels = await grabPixels(desktop, trayIcon);
  return pixelAt(pixels, trayIcon.width, Math.floor(trayIcon.width / 2), Math.floor(trayIcon.height / 2));
}

// Samples the tray's centre pixel every 60 ms for `ms`.
async function sampleTray(trayIcon, ms) {
  const seen = [];
  const end = Date.now() + ms;
  while (Date.now() < end) {
    seen.push(await trayCentre(trayIcon));
    await sleep(60);
  }
  return seen;
}

test('a fresh start shows the login box with empty host and port and http chosen', { timeout: 60000 }, async () => {
  const driver = await startSession();
  const url = new URL(await driver.getCurrentUrl());
  assert.equal(url.hostname, '127.0.0.1');
  assert.equal(url.pathname, '/');
  assert.ok(await driver.findElement(By.id('login')).isDisplayed(), 'login box shown');
  assert.equal(await driver.findElement(By.id('srvHost')).getAttribute('value'), '');
  assert.equal(await driver.findElement(By.id('srvPort')).getAttribute('value'), '');
  assert.equal(await driver.findElement(By.id('srvScheme')).getAttribute('value'), 'http');
  assert.deepEqual(await driver.executeScript(
    'return Object.keys(window.hostApi).filter((k) => typeof window.hostApi[k] === "function")'), OPERATIONS);
});

test('answers cross as JSON values, several calls at once', { timeout: 60000 }, async () => {
  const driver = await startSession();
  const answers = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const api = window.hostApi;
    const saves = Array.from({ length: 8 }, (_, i) => api.saveQuickList([{ id: i, text: '快捷回复' + i }]));
    Promise.all([...saves, api.getLocalConfig(), api.stop_flash(), api.play_msg_sound()])
      .then((values) => done(values.map((value) => ({ value: value ?? null, type: typeof value }))),
            (error) => done(String(error)));`);
  assert.ok(Array.isArray(answers), `all calls resolve: ${answers}`);
  for (const answer of answers.slice(0, 8)) assert.deepEqual(answer, { value: true, type: 'boolean' });
  const config = answers[8].value;
  assert.deepEqual([config.host, config.port, config.scheme], ['', '', 'http']);
  assert.ok(Array.isArray(config.quick_list));
  assert.deepEqual(answers.slice(9).map((answer) => answer.value), [null, null]);

  // The file holds one whole list from one of the saves, never a mix or a broken file.
  const stored = JSON.parse(fs.readFileSync(path.join(cwd, 'config.json'), 'utf8'));
  assert.equal(stored.quick_list.length, 1);
  assert.equal(stored.quick_list[0].text, `快捷回复${stored.quick_list[0].id}`);
});

test('messages the bridge cannot serve reject instead of hanging', { timeout: 60000 }, async () => {
  const driver = await startSession();
  const outcomes = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const channel = window.webkit.messageHandlers.korvaneHost;
    const settle = (promise) => promise.then((value) => 'resolved ' + JSON.stringify(value), (error) => 'rejected');
    Promise.all([
      settle(channel.postMessage({ op: 'format_disk', args: [] })),
      settle(channel.postMessage({ args: [] })),
      settle(channel.postMessage('getLocalConfig')),
      settle(channel.postMessage({ op: 'saveHostPort', args: 'not a list' })),
      settle(window.hostApi.saveHostPort({ host: 'x' })),
    ]).then(done);`);
  assert.deepEqual(outcomes, ['rejected', 'rejected', 'rejected', 'rejected', 'rejected']);
});

test('set_window_title retitles the native window', { timeout: 60000 }, async () => {
  const driver = await startSession();
  const windowId = await findWindow(desktop, session.workbenchPid);
  const alertTitle = '(有新消息) 游戏客服工作台 - Korvane游戏客服系统';
  assert.deepEqual(await callBridge(driver, 'set_window_title', alertTitle), { value: null, type: 'object' });
  await waitFor(async () => (await windowTitle(desktop, windowId)) === alertTitle, { what: 'the alert title' });
  await callBridge(driver, 'set_window_title', ORIGINAL_TITLE);
  await waitFor(async () => (await windowTitle(desktop, windowId)) === ORIGINAL_TITLE, { what: 'the title back' });
});

test('start_flash alternates the tray image and stop_flash settles it on the normal one', { timeout: 60000 }, async () => {
  // The drawn fallback icon has exact colours for both frames.
  const driver = await startSession({ logo: false });
  const trayIcon = await findTrayIcon(desktop);
  assert.ok(sameColour(await trayCentre(trayIcon), FALLBACK_BLUE), 'normal before flashing');

  await callBridge(driver, 'start_flash');
  await callBridge(driver, 'start_flash');
  const flashing = await sampleTray(trayIcon, 2200);
  assert.ok(flashing.some((c) => sameColour(c, FALLBACK_BLUE_DIMMED)), 'the dimmed frame shows');
  assert.ok(flashing.some((c) => sameColour(c, FALLBACK_BLUE)), 'the normal frame shows between');

  await callBridge(driver, 'stop_flash');
  // A loop finishes its cycle (at most 0.9 s) and ends on the normal image; then nothing changes.
  await sleep(1000);
  const settled = await sampleTray(trayIcon, 1500);
  assert.ok(settled.every((c) => sameColour(c, FALLBACK_BLUE)), `normal after stop: ${JSON.stringify(settled)}`);
});

test('saveHostPort rewrites config.json and the page serves the new address at once', { timeout: 60000 }, async () => {
  const driver = await startSession({
    config: '{\n  "host": "",\n  "port": "",\n  "quick_list": [\n    "早上好"\n  ],\n  "scheme": "http",\n  "theme": "dark"\n}',
  });
  const pagePort = Number(new URL(await driver.getCurrentUrl()).port);
  assert.deepEqual(await callBridge(driver, 'saveHostPort', '10.0.0.5', '8080', 'https'),
    { value: true, type: 'boolean' });
  assert.equal(fs.readFileSync(path.join(cwd, 'config.json'), 'utf8'),
    '{\n  "host": "10.0.0.5",\n  "port": 8080,\n  "quick_list": [\n    "早上好"\n  ],\n  "scheme": "https",\n  "theme": "dark"\n}');

  const page = await httpRequest({ port: pagePort });
  assert.ok(page.body.includes('https://10.0.0.5:8080'), 'the new API base is served');
  await driver.navigate().refresh();
  await waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'the reload' });
  assert.equal(await driver.findElement(By.id('srvHost')).getAttribute('value'), '10.0.0.5');
  assert.equal(await driver.findElement(By.id('srvPort')).getAttribute('value'), '8080');
  assert.equal(await driver.findElement(By.id('srvScheme')).getAttribute('value'), 'https');

  assert.deepEqual(await callBridge(driver, 'saveHostPort', '  ', '8080', 'http'),
    { value: '请填写服务器IP或域名', type: 'string' });
  assert.ok(fs.readFileSync(path.join(cwd, 'config.json'), 'utf8').includes('"10.0.0.5"'), 'a refused save stores nothing');
});

test('the view refuses navigations and frames from any other origin', { timeout: 60000 }, async () => {
  const requests = [];
  const foreign = http.createServer((request, response) => { requests.push(request.url); response.end('<p>foreign</p>'); });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
  try {
    const driver = await startSession();
    const ownUrl = await driver.getCurrentUrl();
    const foreignBase = `http://127.0.0.1:${foreign.address().port}`;
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.src = arguments[0] + '/frame';
      document.body.appendChild(frame);
      setTimeout(() => { window.location.href = arguments[0] + '/navigation'; }, 100);`, foreignBase);
    await sleep(1500);
    assert.deepEqual(requests, [], 'no request reached the foreign server');
    assert.equal(await driver.getCurrentUrl(), ownUrl);
    assert.equal(await driver.executeScript('return typeof window.hostApi'), 'object');
  } finally {
    foreign.close();
  }
});

test('links meant for a new window open in the system browser, never in the view', { timeout: 60000 }, async () => {
  const requests = [];
  const foreign = http.createServer((request, response) => { requests.push(request.url); response.end('<p>foreign</p>'); });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
  try {
    const browserFolder = makeWorkFolder({ logo: false, sound: false });
    const browser = makeRecordingBrowser(browserFolder);
    try {
      const driver = await startSession({}, browser.env);
      const ownUrl = await driver.getCurrentUrl();
      const credit = `http://127.0.0.1:${foreign.address().port}/credit`;
      await driver.executeScript(`
        const link = document.createElement('a');
        link.id = 'testCreditLink';
        link.href = arguments[0];
        link.target = '_blank';
        link.textContent = 'credit';
        link.style.cssText = 'position: fixed; left: 10px; top: 10px; z-index: 100000;';
        document.body.appendChild(link);`, credit);
      // A user's click: WebKit blocks new windows that a script opens by itself.
      await driver.findElement(By.id('testCreditLink')).click();
      await waitFor(() => browser.openedLinks().length > 0, { what: 'the system browser to be asked' });
      assert.deepEqual(browser.openedLinks(), [credit]);
      assert.equal(await driver.getCurrentUrl(), ownUrl);
      assert.deepEqual(await driver.getAllWindowHandles(), [await driver.getWindowHandle()], 'no second view');
      assert.deepEqual(requests, [], 'the view itself never loaded the link');
    } finally {
      removeWorkFolder(browserFolder);
    }
  } finally {
    foreign.close();
  }
});

test('"退出" in the tray menu ends the program with status 0 while flashing', { timeout: 60000 }, async () => {
  const driver = await startSession({ logo: false });
  const trayIcon = await findTrayIcon(desktop);
  await callBridge(driver, 'start_flash');
  await waitFor(async () => sameColour(await trayCentre(trayIcon), FALLBACK_BLUE_DIMMED), { what: 'flashing' });

  const [, quitItem] = await openTrayMenu(desktop, session.workbenchPid, trayIcon);
  await clickAt(desktop, quitItem, 1);
  assert.deepEqual(await session.exited(), { code: 0 });
  await waitFor(async () => !(await trayIconPresent(desktop)), { what: 'the tray icon to go' });
});
