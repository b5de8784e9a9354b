'use strict';
// The window's life and the tray icon, seen from outside as a user would use them.
const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startDesktop } = require('./harness/desktop');
const { run, waitFor, sleep } = require('./harness/processes');
const { FALLBACK_BLUE, sameColour } = require('./harness/tray-colours');
const { startServiceStandIn } = require('./harness/service-stand-in');
const {
  ORIGINAL_TITLE, BUILD_DIR, makeWorkFolder, removeWorkFolder, launchWorkbench, findWindow, windowTitle, windowInfo,
  closeWindow, findTrayIcon, clickAt, openTrayMenu, grabPixels, pixelAt, watchProcess, pageServerPort, httpRequest,
} = require('./harness/workbench');
const { spawn } = require('node:child_process');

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

test('closing hides the window, the process lives, and the tray brings it back', { timeout: 40000 }, async () => {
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

  // "打开" in the tray menu does the same as the click.
  await closeWindow(desktop, windowId);
  await waitViewable(windowId, false, 'the window to hide again');
  const [openItem] = await openTrayMenu(desktop, workbench.pid, trayIcon);
  await clickAt(desktop, openItem, 1);
  await waitViewable(windowId, true, 'the window to come back from the menu');
});

// Logs in through the keyboard as an agent would: Tab reaches the account box first.
async function logInByKeyboard(windowId) {
  const xdotool = (...args) => run('xdotool', args, { env: desktop.env });
  await xdotool('windowactivate', '--sync', windowId);
  await xdotool('key', 'Tab');
  await xdotool('type', '--delay', '20', 'agent');
  await xdotool('key', 'Tab');
  await xdotool('type', '--delay', '20', 'secret');
  await xdotool('key', 'Tab', 'Return');
}

test('the session refresh keeps its 2000 ms pace while the window is hidden', { timeout: 90000 }, async () => {
  const service = await startServiceStandIn();
  try {
    const config = JSON.stringify({ host: '127.0.0.1', port: service.port, quick_list: [], scheme: 'http' });
    workbench = launchWorkbench(desktop, makeWorkFolder({ config }));
    const windowId = await findWindow(desktop, workbench.pid);
    // The page's own server check comes first; typing before the page is ready would be lost.
    await waitFor(() => service.hitsOf('/api/cs/login').length > 0, { what: 'the server check' });
    await logInByKeyboard(windowId);
    await waitFor(() => service.hitsOf('/api/cs/session_list').length >= 2, { what: 'the session refresh' });

    await closeWindow(desktop, windowId);
    await waitViewable(windowId, false, 'the window to hide');
    const hiddenAt = Date.now();
    // WebKit starts stretching a hidden page's timers to 3000 ms only after some seconds.
    await sleep(20000);
    const times = service.hitsOf('/api/cs/session_list').map((hit) => hit.at).filter((at) => at > hiddenAt);
    const gaps = times.slice(1).map((at, i) => at - times[i]);
    assert.ok(gaps.length >= 8, `refreshes while hidden: ${times.length}`);
    assert.ok(gaps.every((gap) => gap < 2600), `gaps while hidden: ${gaps}`);
  } finally {
    await service.close();
  }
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

test('an installed folder keeps config.json beside the program and its resources in share/korvane', { timeout: 60000 }, async () => {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-install-'));
  // Started from a folder with a decoy config.json and no resources: neither may be used.
  const elsewhere = makeWorkFolder({ logo: false, sound: false, config: '{"host": "decoy.example"}' });
  try {
    const installed = await run('cmake', ['--install', BUILD_DIR, '--prefix', prefix]);
    assert.equal(installed.code, 0, installed.stderr);
    const besideProgram = '{\n  "host": "10.1.2.3",\n  "port": 9000,\n  "quick_list": [],\n  "scheme": "http"\n}';
    fs.writeFileSync(path.join(prefix, 'bin/config.json'), besideProgram);

    const child = spawn(path.join(prefix, 'bin/korvane-workbench'), [],
      { cwd: elsewhere, env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
    workbench = { ...watchProcess(child), cwd: elsewhere, stop: () => child.kill('SIGKILL') };
    await findWindow(desktop, workbench.pid);
    const port = await pageServerPort(workbench.pid);
    assert.deepEqual(JSON.parse((await httpRequest({ port, path: '/config.json' })).body), JSON.parse(besideProgram));

    // The real logo is a blue tile edge to edge; the drawn fallback leaves an 8 pixel clear margin.
    const trayIcon = await findTrayIcon(desktop);
    const pixels = await grabPixels(desktop, trayIcon);
    const [red, green, blue] = pixelAt(pixels, trayIcon.width, 3, Math.floor(trayIcon.height / 2));
    assert.ok(blue > 200 && red < 60 && green > 80 && green < 160, `edge pixel ${[red, green, blue]} is the logo's blue`);
  } finally {
    fs.rmSync(prefix, { recursive: true, force: true });
  }
});
