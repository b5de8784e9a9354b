'use strict';
// Debian's Chromium driven by playwright-core; never a downloaded browser.
const { chromium } = require('playwright-core');

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function launchChromium() {
  return chromium.launch({
    executablePath: process.env.KORVANE_CHROMIUM || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
  });
}

module.exports = { launchChromium };
