'use strict';
// The page test harness: the real page from the host's page server, a fake bridge, a fake
// service server, a still-standing clock and recorded dialogs. See README.md.
const { launchChromium } = require('./browser');
const { startPageFixture, configFor } = require('./page-fixture');
const { startFakeService } = require('./fake-service');
const { installFakeHostApi, rejectWith } = require('./fake-host-api');
const { watchDialogs } = require('./dialogs');
const { installClock, advance, START_TIME } = require('./clock');

// Opens the page in a fresh context of `browser`.
//   fixture   from startPageFixture (required)
//   hostApi   options of installFakeHostApi: { mode, answers, config }
//   clock     true (START_TIME), a time in ms, or false for real time (default true)
//   dialogs   respond function of watchDialogs
//   viewport  default 1200x800, the window size of the workbench
//   goto      load the page at once (default true)
//   contextOptions  more browser context options, e.g. { hasTouch: true } for a screen without hover
async function openWorkbench(browser, {
  fixture, hostApi = {}, clock = true, dialogs, viewport = { width: 1200, height: 800 }, goto = true, contextOptions = {},
} = {}) {
  const context = await browser.newContext({ viewport, ...contextOptions });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const host = await installFakeHostApi(context, hostApi);
  const dialogWatcher = watchDialogs(page, dialogs);
  if (clock !== false) await installClock(page, clock === true ? START_TIME : clock);
  if (goto) await page.goto(fixture.url);
  return {
    context,
    page,
    host,
    dialogs: dialogWatcher,
    errors,
    advance: (ms) => advance(page, ms),
    close: () => context.close(),
  };
}

// Logs in through the real login button against a fake service that accepts it.
async function logIn(session, service, { username = 'agent', token = 'tok-1', demo = false } = {}) {
  service.answer('POST', '/api/cs/login', { json: { code: 200, token, username, demo } });
  await session.page.fill('#user', username);
  await session.page.fill('#pwd', 'secret');
  await session.page.click('.login-btn');
  await session.page.waitForFunction(() => document.getElementById('main').style.display === 'flex');
}

// Polls fn in real time until it returns a truthy value.
async function until(fn, timeoutMs = 5000, what = 'condition') {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} not met within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

module.exports = {
  launchChromium,
  startPageFixture,
  configFor,
  startFakeService,
  openWorkbench,
  logIn,
  until,
  advance,
  rejectWith,
  START_TIME,
};
