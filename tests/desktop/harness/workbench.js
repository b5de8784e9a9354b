'use strict';
// Starts the real korvane-workbench on a virtual desktop and looks at it from outside:
// its window, its tray icon, its pixels, its sockets and its page server.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { run, waitFor, stopProcess } = require('./processes');

const ROOT = path.resolve(__dirname, '../../..');
const BUILD_DIR = process.env.KORVANE_BUILD_DIR || path.join(ROOT, 'build-test');
const WORKBENCH = path.join(BUILD_DIR, 'host/platform/korvane-workbench');
const ORIGINAL_TITLE = '游戏客服工作台 - Korvane游戏客服系统';
const TRAY_NAME = '游戏客服工作台';

// A fresh working folder: the unpackaged workbench reads logo.ico, msg.wav and config.json from it.
function makeWorkFolder({ logo = true, sound = true, config } = {}) {
  const cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-desktop-'));
  if (logo) fs.copyFileSync(path.join(ROOT, 'resources/logo.ico'), path.join(cwd, 'logo.ico'));
  if (sound) fs.copyFileSync(path.join(ROOT, 'resources/msg.wav'), path.join(cwd, 'msg.wav'));
  if (config !== undefined) fs.writeFileSync(path.join(cwd, 'config.json'), config);
  return cwd;
}

// Runs in `finally` blocks, so it must never hide the test's own failure: a folder that a just-ended
// process is still writing into is tried again, and one that cannot go is reported, not thrown.
function removeWorkFolder(cwd) {
  for (let attempt = 1; ; ++attempt) {
    try {
      fs.rmSync(cwd, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt === 20) {
        let left = [];
        try { left = fs.readdirSync(cwd); } catch { /* gone meanwhile */ }
        console.error(`could not remove ${cwd} (${error.code}); left: ${left.join(', ')}`);
        return;
      }
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

// Keeps the program's output for failure messages and its exit for status checks.
function watchProcess(child) {
  const watched = { child, pid: child.pid, output: '' };
  child.stdout?.on('data', (chunk) => { watched.output += chunk; });
  child.stderr?.on('data', (chunk) => { watched.output += chunk; });
  watched.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return watched;
}

function launchWorkbench(desktop, cwd, args = []) {
  const child = spawn(WORKBENCH, args, { cwd, env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
  const workbench = watchProcess(child);
  workbench.cwd = cwd;
  workbench.stop = () => stopProcess(child);
  return workbench;
}

const x = (desktop, program, args, options = {}) => run(program, args, { env: desktop.env, ...options });

// xdotool's --name is a regular expression; the tray icon's own window also carries the tray name.
function titleExpression(title) {
  return `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
}

async function findWindow(desktop, pid, title = ORIGINAL_TITLE) {
  return waitFor(async () => {
    const found = await x(desktop, 'xdotool', ['search', '--all', '--pid', String(pid), '--name', titleExpression(title)]);
    return found.stdout.trim().split('\n').filter(Boolean)[0];
  }, { what: `window "${title}"`, timeout: 20000 });
}

async function windowTitle(desktop, windowId) {
  return (await x(desktop, 'xdotool', ['getwindowname', windowId])).stdout.replace(/\n$/, '');
}

// Absolute position and size of any X window, as xwininfo reports it.
async function windowInfo(desktop, windowId) {
  const { stdout } = await x(desktop, 'xwininfo', ['-id', String(windowId)]);
  const number = (label) => Number((stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`)) || [])[1]);
  return {
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
    viewable: /Map State:\s+IsViewable/.test(stdout),
  };
}

async function closeWindow(desktop, windowId) {
  await x(desktop, 'wmctrl', ['-i', '-c', String(windowId)]);
}

// The tray icon's XEmbed window, named after the icon, inside trayer's panel.
async function findTrayIcon(desktop) {
  return waitFor(async () => {
    const { stdout } = await x(desktop, 'xwininfo', ['-root', '-tree']);
    const line = stdout.split('\n').find((l) => l.includes(`"${TRAY_NAME}": ("${TRAY_NAME}"`));
    if (!line) return null;
    const id = line.trim().split(/\s+/)[0];
    const info = await windowInfo(desktop, id);
    return info.viewable && info.width > 0 ? { id, ...info } : null;
  }, { what: 'tray icon', timeout: 20000 });
}

async function trayIconPresent(desktop) {
  const { stdout } = await x(desktop, 'xwininfo', ['-root', '-tree']);
  return stdout.includes(`"${TRAY_NAME}": ("${TRAY_NAME}"`);
}

async function clickAt(desktop, { x: left, y: top, width, height }, button = 1) {
  const cx = String(left + Math.floor(width / 2));
  const cy = String(top + Math.floor(height / 2));
  // No --sync: it waits for the pointer to move, forever when it already is there.
  await x(desktop, 'xdotool', ['mousemove', cx, cy, 'click', String(button)]);
}

async function visibleWindows(desktop, pid) {
  const found = await x(desktop, 'xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '']);
  return found.stdout.trim().split('\n').filter(Boolean);
}

// Right-clicks the tray icon and answers the menu's items as click targets, top to bottom.
// The menu is the one new window of the process; its items share its height evenly.
async function openTrayMenu(desktop, pid, trayIcon, itemCount = 2) {
  const before = new Set(await visibleWindows(desktop, pid));
  await clickAt(desktop, trayIcon, 3);
  const menu = await waitFor(async () => {
    for (const id of await visibleWindows(desktop, pid)) {
      if (before.has(id)) continue;
      const info = await windowInfo(desktop, id);
      if (info.viewable && info.width > 20 && info.height > 20 && info.x >= 0) return info;
    }
    return null;
  }, { what: 'the tray menu' });
  const itemHeight = Math.floor(menu.height / itemCount);
  return Array.from({ length: itemCount }, (_, i) => ({ x: menu.x, y: menu.y + i * itemHeight, width: menu.width, height: itemHeight }));
}

// Raw RGB bytes of a screen rectangle.
async function grabPixels(desktop, { x: left, y: top, width, height }) {
  const { stdout } = await x(desktop, 'import',
    ['-window', 'root', '-crop', `${width}x${height}+${left}+${top}`, '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer' });
  return stdout;
}

function pixelAt(pixels, width, px, py) {
  const at = (py * width + px) * 3;
  return [pixels[at], pixels[at + 1], pixels[at + 2]];
}

// Every process below `pid` (WebKit's network and web processes), with `pid` first.
function processTree(pid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(entry), ppid);
    } catch { /* ended meanwhile */ }
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; ++i) {
    for (const [child, parent] of parents) if (parent === tree[i]) tree.push(child);
  }
  return tree;
}

function socketInodes(pid) {
  const inodes = new Set();
  let fds = [];
  try { fds = fs.readdirSync(`/proc/${pid}/fd`); } catch { return inodes; }
  for (const fd of fds) {
    try {
      const match = fs.readlinkSync(`/proc/${pid}/fd/${fd}`).match(/^socket:\[(\d+)\]$/);
      if (match) inodes.add(match[1]);
    } catch { /* closed meanwhile */ }
  }
  return inodes;
}

function decodeAddress(hex) {
  const [address, port] = hex.split(':');
  if (address.length === 8) {
    return { address: address.match(/../g).reverse().map((b) => parseInt(b, 16)).join('.'), port: parseInt(port, 16) };
  }
  // /proc/net/tcp6 holds four little-endian 32-bit words.
  const words = address.match(/.{8}/g).map((w) => w.match(/../g).reverse().join(''));
  return { address: words.join('').match(/.{4}/g).join(':'), port: parseInt(port, 16) };
}

// Listening TCP sockets (IPv4 and IPv6) held by any of the given processes.
function listeningSockets(pids) {
  const inodes = new Set();
  for (const pid of pids) for (const inode of socketInodes(pid)) inodes.add(inode);
  const sockets = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let lines = [];
    try { lines = fs.readFileSync(table, 'utf8').trim().split('\n').slice(1); } catch { continue; }
    for (const line of lines) {
      const fields = line.trim().split(/\s+/);
      const LISTEN = '0A';
      if (fields[3] === LISTEN && inodes.has(fields[9])) sockets.push(decodeAddress(fields[1]));
    }
  }
  return sockets;
}

// The page server's port: the one socket the workbench process itself listens on.
async function pageServerPort(pid) {
  const sockets = await waitFor(() => {
    const found = listeningSockets([pid]);
    return found.length ? found : null;
  }, { what: 'page server socket' });
  return sockets[0].port;
}

function httpRequest({ port, method = 'GET', path: urlPath = '/', host, body }) {
  return new Promise((resolve, reject) => {
    const headers = { Host: host ?? `127.0.0.1:${port}` };
    const request = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers, agent: false }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: text }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

module.exports = {
  ROOT, BUILD_DIR, WORKBENCH, ORIGINAL_TITLE, TRAY_NAME,
  makeWorkFolder, removeWorkFolder, watchProcess, launchWorkbench,
  findWindow, windowTitle, windowInfo, closeWindow, findTrayIcon, trayIconPresent, clickAt, openTrayMenu,
  grabPixels, pixelAt, processTree, listeningSockets, pageServerPort, httpRequest,
};
