'use strict';
// Small helpers for running X tools and waiting on conditions with bounded polling.
const { execFile } = require('node:child_process');

// Runs a program to its end; resolves {code, stdout, stderr} and never rejects on a non-zero status.
function run(program, args, options = {}) {
  return new Promise((resolve) => {
    execFile(program, args, { encoding: options.encoding ?? 'utf8', maxBuffer: 64 << 20, ...options },
      (error, stdout, stderr) => {
        const code = error ? (typeof error.code === 'number' ? error.code : -1) : 0;
        resolve({ code, stdout, stderr });
      });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it answers something truthy; fails with `what` after `timeout` ms.
async function waitFor(probe, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}` + (lastError ? `: ${lastError.message}` : ''));
    }
    await sleep(interval);
  }
}

// Sends SIGTERM to a process we started, then SIGKILL if it lingers. Only ever by PID.
async function stopProcess(child, graceMs = 2000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try { process.kill(child.pid, 'SIGTERM'); } catch { return; }
  const timer = setTimeout(() => { try { process.kill(child.pid, 'SIGKILL'); } catch { /* already gone */ } }, graceMs);
  await exited;
  clearTimeout(timer);
}

module.exports = { run, sleep, waitFor, stopProcess };
