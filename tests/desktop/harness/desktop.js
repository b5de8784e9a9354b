'use strict';
// A virtual desktop for one test file: Xvfb on a free display, openbox as window manager
// (user-style closes, restore) and trayer as the tray host.
const { spawn } = require('node:child_process');
const { run, waitFor, stopProcess } = require('./processes');

function startXvfb() {
  return new Promise((resolve, reject) => {
    // -displayfd picks a free display and tells us its number: no fixed display, no races.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ xvfb, display: `:${text.trim()}` });
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended early with ${code}`)));
    xvfb.once('error', reject);
  });
}

async function startDesktopOnce({ tray }) {
  const children = [];
  const { xvfb, display } = await startXvfb();
  children.push(xvfb);
  const env = { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11' };
  delete env.WAYLAND_DISPLAY;
  const desktop = {
    display,
    env,
    async stop() {
      for (const child of [...children].reverse()) await stopProcess(child);
    },
  };
  try {
    const openbox = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    children.push(openbox);
    let openboxOutput = '';
    openbox.stderr.on('data', (chunk) => { openboxOutput += chunk; });
    let wmctrl = {};
    try {
      await waitFor(async () => {
        if (openbox.exitCode !== null || openbox.signalCode !== null) {
          throw new Error(`openbox ended with ${openbox.exitCode ?? openbox.signalCode}`);
        }
        wmctrl = await run('wmctrl', ['-m'], { env });
        return wmctrl.code === 0;
      }, { what: 'openbox' });
    } catch (error) {
      error.message += `\n--- wmctrl -m (${wmctrl.code}) ---\n${wmctrl.stderr}\n--- openbox output ---\n${openboxOutput}`;
      throw error;
    }
    if (tray) {
      const trayer = spawn('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request',
        '--height', '32', '--SetDockType', 'true'], { env, stdio: 'ignore' });
      children.push(trayer);
      await waitFor(async () => (await run('xwininfo', ['-root', '-tree'], { env })).stdout.includes('"panel"'),
        { what: 'trayer' });
    }
  } catch (error) {
    await desktop.stop();
    throw error;
  }
  return desktop;
}

// The X tools are not what is under test: a desktop that fails to come up once (seen once in
// many runs, openbox never answering) is started afresh before the suite gives up.
async function startDesktop({ tray = true } = {}) {
  try {
    return await startDesktopOnce({ tray });
  } catch (error) {
    console.error(`virtual desktop failed to start, trying once more: ${error.message}`);
    return startDesktopOnce({ tray });
  }
}

module.exports = { startDesktop };
