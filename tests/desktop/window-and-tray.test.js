'use strict';
// The window's life and the tray icon, seen from outside as a user would use them.
const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { startDesktop } = require('./harness/desktop');
const { run, waitFor, sleep } = require('./harness/processes');
const { FALLBACK_BLUE, sameColour } = require('./harness/tray-colours');
const {
  ORIGINAL_TITLE, makeWorkFolder, removeWorkFolder, launchWorkbench, findWindow, windowTitle, windowInfo,
  closeWindow, findTrayIcon, clickAt, grabPixels, pixelAt,
} = require('./harness/workbench');

let desktop;
let workbench;

before(async () => { desktop = await startDesktop(); });
after(async () => { await desktop?.stop(); });
afterEach(async () => {
  await workbench?.stop();
  if (workbench) removeWorkFolder(workbench.cwd);
  workbench = null;
});

function distinctColours(pixels) {
  const colours = new Set();
  for (let at = 0; at < pixels.length; at += 3) colours.add((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]);
  return colours.size;
}

async function waitViewable(windowId, viewable, what) {
  await waitFor(async () => (await windowInfo(desktop, windowId)).viewable === viewable, { what });
}

test('the window opens titled, 1200 by 800, and draws the page', { timeout: 40000 }, async () => {
  workbench = launchWorkbench(desktop, makeWorkFolder());
  const windowId = await findWindow(desktop, workbench.pid);
  assert.equal(await windowTitle(desktop, windowId), ORIGINAL_TITLE);
  const info = await windowInfo(desktop, windowId);
  assert.deepEqual([info.width, info.height, info.viewable], [1200, 800, true]);
  // Software rendering must still paint: a blank or failed view is one or two flat colours.
  await waitFor(async () => distinctColours(await grabPixels(desktop, info)) > 50,
    { what: 'the page drawn in the window', timeout: 20000 });
});

test('closing hides the window, the process lives, and a tray click brings it back', { timeout: 40000 }, async () => {
  workbench = launchWorkbench(desktop, makeWorkFolder());
  const windowId = await findWindow(desktop, workbench.pid);
  const trayIcon = await findTrayIcon(desktop);

  await closeWindow(desktop, windowId);
  await waitViewable(windowId, false, 'the window to hide');
  await sleep(500);
  assert.equal(workbench.child.exitCode, null, 'the process still runs');
  assert.equal((await findTrayIcon(desktop)).id, trayIcon.id, 'the tray icon stays');

  await clickAt(desktop, trayIcon, 1);
  await waitViewable(windowId, true, 'the window to come back after a tray click');

  // A minimised window comes back restored too.
  await run('xdotool', ['windowminimize', '--sync', windowId], { env: desktop.env });
  await waitViewable(windowId, false, 'the window to minimise');
  await clickAt(desktop, trayIcon, 1);
  await waitViewable(windowId, true, 'the minimised window to come back');
  const restored = await windowInfo(desktop, windowId);
  assert.deepEqual([restored.width, restored.height], [1200, 800]);
});

test('without logo.ico the tray shows the drawn blue square on a clear field', { timeout: 40000 }, async () => {
  workbench = launchWorkbench(desktop, makeWorkFolder({ logo: false }));
  await findWindow(desktop, workbench.pid);
  const trayIcon = await findTrayIcon(desktop);
  const pixels = await grabPixels(desktop, trayIcon);
  const centre = pixelAt(pixels, trayIcon.width, Math.floor(trayIcon.width / 2), Math.floor(trayIcon.height / 2));
  assert.ok(sameColour(centre, FALLBACK_BLUE), `centre pixel ${centre}`);
  const corner = pixelAt(pixels, trayIcon.width, 1, 1);
  assert.ok(!sameColour(corner, FALLBACK_BLUE), 'the margin is not painted');
});
