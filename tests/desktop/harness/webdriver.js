'use strict';
// Drives the real workbench window through WebKitWebDriver: the page in the real engine,
// with the real bridge. The driver starts the program itself (with --automation, which only
// test builds understand), in the working folder the driver was started in.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const { Builder } = require('selenium-webdriver');
const { waitFor, stopProcess } = require('./processes');
const { WORKBENCH, watchProcess, httpRequest, processTree } = require('./workbench');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function processName(pid) {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; }
}

// The workbench below the driver (through record-exit.sh), or undefined.
function findWorkbench(driverPid) {
  return processTree(driverPid).slice(1).find((pid) => processName(pid).startsWith('korvane-workben'));
}

const RECORD_EXIT = path.join(__dirname, 'record-exit.sh');
let sessionCount = 0;

// Resolves the workbench's exit status once it has ended (polls the file record-exit.sh writes).
function exitStatus(exitFile, timeout = 10000) {
  return waitFor(() => {
    try {
      const text = fs.readFileSync(exitFile, 'utf8').trim();
      return text === '' ? null : { code: Number(text) };
    } catch { return null; }
  }, { what: 'workbench exit', timeout });
}

// `extraEnv` reaches the workbench too: the driver hands its own environment on.
async function startWebDriverSession(desktop, cwd, extraEnv = {}) {
  const port = await freePort();
  // One exit file per session: a second session in the same folder must not read the first one's.
  const exitFile = path.join(cwd, `.workbench-exit-${process.pid}-${++sessionCount}`);
  const env = { ...desktop.env, ...extraEnv, KORVANE_WORKBENCH: WORKBENCH, KORVANE_EXIT_FILE: exitFile };
  const driverProcess = watchProcess(spawn('WebKitWebDriver', [`--port=${port}`],
    { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] }));
  const session = { driverProcess, driver: null, workbenchPid: 0 };
  session.exited = (timeout) => exitStatus(exitFile, timeout);
  session.stop = async () => {
    if (session.driver) {
      try { await session.driver.quit(); } catch { /* the program may be gone already */ }
      // Ending the session ends the program; let record-exit.sh finish writing before anyone
      // removes the folder it writes to.
      try { await exitStatus(exitFile, 5000); } catch { /* killed below */ }
    }
    // A session that failed half-way may have started the program without our knowing its PID.
    const workbenchPid = session.workbenchPid || findWorkbench(driverProcess.pid);
    if (workbenchPid && processName(workbenchPid).startsWith('korvane-workben')) {
      try { process.kill(workbenchPid, 'SIGKILL'); } catch { /* gone */ }
      // record-exit.sh still writes the status into the folder; wait so nobody removes it mid-write.
      try { await exitStatus(exitFile, 5000); } catch { /* the driver took the script with it */ }
    }
    await stopProcess(driverProcess.child);
  };
  try {
    await waitFor(async () => (await httpRequest({ port, path: '/status', host: `127.0.0.1:${port}` })).status === 200,
      { what: 'WebKitWebDriver' });
    session.driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'korvane-workbench',
        'webkitgtk:browserOptions': { binary: RECORD_EXIT, args: ['--automation'] },
      })
      .build();
    session.workbenchPid = await waitFor(() => findWorkbench(driverProcess.pid), { what: 'workbench process' });
  } catch (error) {
    await session.stop();
    error.message += `\n--- WebKitWebDriver output ---\n${driverProcess.output}`;
    throw error;
  }
  return session;
}

module.exports = { startWebDriverSession, freePort };
