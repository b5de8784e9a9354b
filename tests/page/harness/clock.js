'use strict';
// Deterministic page time: the page's clock stands still until the test moves it.

const START_TIME = Date.parse('2026-03-02T10:00:00+08:00');

// Call before the page loads. Timers (setTimeout, setInterval, AbortSignal.timeout) then fire
// only when the test advances the clock.
async function installClock(page, time = START_TIME) {
  // The installed clock runs in real time until paused, and pauseAt only moves forward: start
  // a minute early so the pause lands exactly on `time` however slow the machine is.
  await page.clock.install({ time: time - 60000 });
  await page.clock.pauseAt(time);
}

// Moves the page clock forward by ms and runs every timer due on the way. A timer callback that
// opens an alert, confirm or prompt ends runFor early; the rest of the time then runs once the
// dialog is answered (the dialog watcher answers it), so wait for the page clock to arrive.
async function advance(page, ms) {
  const target = await page.evaluate((ms) => Date.now() + ms, ms);
  await page.clock.runFor(ms);
  await page.waitForFunction((t) => Date.now() >= t, target, { polling: 20 });
}

module.exports = { installClock, advance, START_TIME };
