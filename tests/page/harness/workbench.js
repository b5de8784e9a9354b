'use strict';
// One workbench page in a fresh browser context, with its fake bridge, clock and dialog watcher.
const { installFakeHostApi } = require('./fake-host-api');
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

module.exports = { openWorkbench };
