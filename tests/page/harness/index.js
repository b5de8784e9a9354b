'use strict';
// The page test harness: the real page from the host's page server, a fake bridge, a fake
// service server, a still-standing clock and recorded dialogs. See README.md.
const { launchChromium } = require('./browser');
const { startPageFixture, configFor } = require('./page-fixture');
const { startFakeService } = require('./fake-service');
const { rejectWith } = require('./fake-host-api');
const { advance, START_TIME } = require('./clock');
const { openWorkbench } = require('./workbench');
const { useWorkbenchSuite, runChecked, showMainView } = require('./suite');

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
  useWorkbenchSuite,
  runChecked,
  showMainView,
  logIn,
  until,
  advance,
  rejectWith,
  START_TIME,
};
