'use strict';
// Colours of the drawn fallback tray image (used when logo.ico is missing): exact, so tests
// can tell the normal frame from the dimmed one by one pixel.
const FALLBACK_BLUE = [0, 120, 255];
const FALLBACK_BLUE_DIMMED = [0, 84, 178];

const sameColour = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);

module.exports = { FALLBACK_BLUE, FALLBACK_BLUE_DIMMED, sameColour };
