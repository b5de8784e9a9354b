'use strict';
// Shared set-up of the session list and conversation view tests: a logged-in workbench whose
// fake service lists scripted sessions and serves each player's messages like the real server.
const h = require('./harness');

const SIGNALS = ['play_msg_sound', 'set_window_title', 'start_flash', 'stop_flash'];

// The shared workbench suite, plus withSession(state, run, options): logged in with
// `state.sessions` listed (see openLoggedIn), run, checked for page errors, closed.
function useConversationSuite() {
  const suite = h.useWorkbenchSuite();
  suite.withSession = (state, run, options) => h.runChecked(() => openLoggedIn(suite, state, options), run);
  return suite;
}

function session(player_id, fields = {}) {
  return { player_id, unread_num: 0, status: 1, last_time: '2026-03-01 09:00:00', online: false, ...fields };
}

function message(id, fields = {}) {
  return { id, content: 'm' + id, create_time: `2026-03-01 08:${String(id % 60).padStart(2, '0')}:00`, sender_type: 0, ...fields };
}

// Answers msg_list from `store` (player id -> messages, ids ascending) with the server's paging rules.
function serveMessages(service, store) {
  service.answer('GET', '/api/cs/msg_list', (req) => {
    const all = store[req.query.player_id] || [];
    const limit = Number(req.query.limit);
    if (req.query.after_id !== undefined) {
      return { json: { code: 200, data: all.filter((m) => m.id > Number(req.query.after_id)).slice(0, limit) } };
    }
    const below = req.query.before_id === undefined ? all : all.filter((m) => m.id < Number(req.query.before_id));
    return { json: { code: 200, data: below.slice(-limit), has_more: below.length > limit } };
  });
}

// Logs in with `state.sessions` as the session list (at least one session, so that the first
// refresh can be seen to land) and waits for that first refresh.
async function openLoggedIn(suite, state, { nick = '在线客服', ...options } = {}) {
  const { service, browser, fixture } = suite;
  service.answer('GET', '/api/cs/session_list', () => ({ json: { code: 200, data: state.sessions } }));
  service.answer('GET', '/api/cs/kefu_nick', { json: { code: 200, nick, avatar: '' } });
  const s = await h.openWorkbench(browser, { fixture, ...options });
  await h.logIn(s, service);
  await service.waitForRequest('/api/cs/session_list');
  const count = state.sessions.length;
  await h.until(() => s.page.evaluate((n) => allSessions.length === n, count), 5000, 'first refresh');
  return s;
}

// Runs one whole refresh in the page and waits for it.
function refresh(s) {
  return s.page.evaluate(() => refreshSessions());
}

// The signal calls seen by the fake bridge so far. Signals are not awaited by the page, so an
// awaited bridge call first lets every earlier call arrive.
async function signals(s) {
  await s.page.evaluate(() => window.hostApi && window.hostApi.getLocalConfig());
  return s.host.calls.filter((c) => SIGNALS.includes(c.name));
}

async function soundCount(s) {
  return (await signals(s)).filter((c) => c.name === 'play_msg_sound').length;
}

// Moves the page's clock without running its timers, so only the test starts refreshes.
async function setPageTime(s, time) {
  await s.page.clock.setSystemTime(time);
}

function shownPids(page) {
  return page.$$eval('#sessionList .session-item', (items) => items.map((i) => i.dataset.pid));
}

async function openConversation(s, pid) {
  // The box is emptied first: reopening a conversation that showed the empty line must wait for
  // the new first page, not pass on the old text. Every first page that arrives redraws the box.
  await s.page.evaluate((pid) => {
    document.getElementById('msgBox').textContent = '';
    openChat(pid);
  }, pid);
  // openChat empties chatMsgs at once; the first page then fills it or shows the empty line.
  await s.page.waitForFunction(() => chatMsgs.length > 0 || document.getElementById('msgBox').textContent === '暂无消息',
    null, { polling: 20 });
}

module.exports = {
  useConversationSuite, session, message, serveMessages, openLoggedIn, refresh, signals, soundCount,
  setPageTime, shownPids, openConversation, SIGNALS,
};
