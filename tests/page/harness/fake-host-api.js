'use strict';
// A stand-in for window.hostApi, defined before the page's own script on every load of the
// context. Every call is recorded here in the test (so calls survive page reloads) and answered
// as the test wants.

const BRIDGE_OPERATIONS = [
  'getLocalConfig', 'saveQuickList', 'saveHostPort',
  'start_flash', 'stop_flash', 'set_window_title', 'play_msg_sound',
];

// What the real host answers when all goes well ("nothing" resolves with an empty value).
function defaultAnswers(config) {
  return {
    getLocalConfig: () => config,
    saveQuickList: true,
    saveHostPort: true,
    start_flash: undefined,
    stop_flash: undefined,
    set_window_title: undefined,
    play_msg_sound: undefined,
  };
}

// A reply that makes the operation's promise reject with an Error carrying this message.
class BridgeFailure extends Error {}
function rejectWith(message) { return new BridgeFailure(message); }

// mode: 'present' (default), 'missing' (no window.hostApi at all), or 'throws' (every operation
// rejects). answers: per operation a value, an Error (the promise rejects), or a function of the
// call's arguments returning either (may be async; a never-settling promise hangs the call).
async function installFakeHostApi(context, { mode = 'present', answers = {}, config } = {}) {
  const calls = [];
  const table = { ...defaultAnswers(config || { host: '', port: '', quick_list: [], scheme: 'http' }), ...answers };

  await context.exposeFunction('__korvaneHostCall', async (name, args) => {
    calls.push({ name, args });
    if (mode === 'throws') throw new Error(`${name} failed`);
    let reply = table[name];
    if (typeof reply === 'function') reply = await reply(...args);
    if (reply instanceof Error) throw reply;
    return reply;
  });
  await context.addInitScript(({ mode, names }) => {
    if (mode === 'missing') return;
    const api = {};
    for (const name of names) {
      api[name] = (...args) => window.__korvaneHostCall(name, args).catch((e) => {
        // Keep only the message: the page sees what the real bridge gives, an Error with a text.
        throw new Error(String(e && e.message || e).replace(/^Error: /, '').split('\n')[0]);
      });
    }
    window.hostApi = api;
  }, { mode, names: BRIDGE_OPERATIONS });

  return {
    calls,
    answers: table,
    // Names of the operations called so far, in order.
    names() { return calls.map((c) => c.name); },
    callsOf(name) { return calls.filter((c) => c.name === name); },
    async waitForCall(name, timeoutMs = 5000) {
      const until = Date.now() + timeoutMs;
      for (;;) {
        const hit = calls.find((c) => c.name === name);
        if (hit) return hit;
        if (Date.now() > until) throw new Error(`hostApi.${name} not called within ${timeoutMs} ms`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
  };
}

module.exports = { installFakeHostApi, rejectWith, BRIDGE_OPERATIONS };
