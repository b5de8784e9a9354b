'use strict';
// The per-file set-up every page test file shares: one browser, fake service and page fixture,
// and a wrapper that opens the workbench for one test and fails it on uncaught page errors.
const { before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { launchChromium } = require('./browser');
const { startPageFixture, configFor } = require('./page-fixture');
const { startFakeService } = require('./fake-service');
const { openWorkbench } = require('./workbench');

// Runs `run` on the session `open()` gives, then asserts no uncaught page errors; closes it either way.
async function runChecked(open, run) {
  const s = await open();
  try {
    await run(s);
    assert.deepEqual(s.errors, [], 'uncaught page errors');
  } finally {
    await s.close();
  }
}

// Registers the file's hooks and returns the suite: { browser, service, fixture, fixtures, withPage }.
// The members are filled in by `before`, so read them inside tests, not at load.
//   service   start a fake service and reset it before each test (default true)
//   config    the main fixture's config.json (see startPageFixture), or a function of the service;
//             default configFor(service), or null (no file) without a service
//   fixtures  more page fixtures by name, { name: config }, as suite.fixtures[name]
//   open      openWorkbench options every withPage starts from, e.g. { clock: false }
function useWorkbenchSuite({ service: withService = true, config, fixtures = {}, open = {} } = {}) {
  const suite = {
    browser: null,
    service: null,
    fixture: null,
    fixtures: {},
    // Opens the workbench on the main fixture (openOptions override `open`), runs, checks, closes.
    withPage: (run, openOptions = {}) => runChecked(
      () => openWorkbench(suite.browser, { fixture: suite.fixture, ...open, ...openOptions }), run),
  };
  before(async () => {
    suite.browser = await launchChromium();
    if (withService) suite.service = await startFakeService();
    const mainConfig = config === undefined ? (withService ? configFor(suite.service) : null) : config;
    suite.fixture = await startPageFixture({
      config: typeof mainConfig === 'function' ? mainConfig(suite.service) : mainConfig,
    });
    for (const [name, extra] of Object.entries(fixtures)) {
      suite.fixtures[name] = await startPageFixture({ config: extra });
    }
  });
  after(async () => {
    await suite.browser?.close();
    await suite.fixture?.stop();
    for (const extra of Object.values(suite.fixtures)) await extra?.stop();
    await suite.service?.stop();
  });
  if (withService) beforeEach(() => suite.service.reset());
  return suite;
}

// Shows the main view without a login, for parts of the page that need no server.
function showMainView(page) {
  return page.evaluate(() => {
    document.getElementById('login').style.display = 'none';
    document.getElementById('main').style.display = 'flex';
  });
}

module.exports = { useWorkbenchSuite, runChecked, showMainView };
