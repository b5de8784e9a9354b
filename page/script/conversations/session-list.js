// Session list: the 2000 ms refresh, new-message alerts, filter and sort, and the session menu.

const NORMAL_TITLE = '游戏客服工作台 - Korvane游戏客服系统';
const ALERT_TITLE = '(有新消息) ' + NORMAL_TITLE;
const REFRESH_INTERVAL_MS = 2000;
const ALERT_GAP_MS = 3000;

// Prototype-free maps: a player id such as "__proto__" or "constructor" is an ordinary key here.
let sessionMap = Object.create(null);
let allSessions = [];
let lastUnreadMap = Object.create(null);
let lastNotifyTime = 0;
let menuPlayer = '';

let refreshTimer = null;
// Refreshes overlap; numbering them lets an older list never replace a newer one.
let sessionRefreshCount = 0;
let sessionAppliedNumber = 0;

const timeTextOrder = new Intl.Collator();
const playerIdOrder = new Intl.Collator('zh');

function isBlockedSession(rec) {
  return !!rec && rec.status === 0;
}

function unreadOf(rec) {
  return Number(rec.unread_num) || 0;
}

function hasUnreadToShow(rec) {
  return !isBlockedSession(rec) && unreadOf(rec) > 0;
}

// Signals to the host never hold up the page: a missing bridge or a failing call is skipped.
function signalHost(name, ...args) {
  try {
    const pending = window.hostApi[name](...args);
    if (pending && typeof pending.catch === 'function') pending.catch(() => {});
  } catch (e) {
    // No bridge (plain browser) or the call threw: this signal is skipped.
  }
}

function startRefresh() {
  if (refreshTimer !== null) return;
  refreshSessions();
  refreshTimer = setInterval(refreshSessions, REFRESH_INTERVAL_MS);
}

async function refreshSessions() {
  const number = ++sessionRefreshCount;
  const res = await api('/cs/session_list');
  if (!res || res.code !== 200 || !Array.isArray(res.data)) return;
  if (number < sessionAppliedNumber) return;
  sessionAppliedNumber = number;

  const list = res.data;
  const hasNews = rememberUnread(list);
  allSessions = list;
  sessionMap = Object.create(null);
  for (const rec of list) sessionMap[rec.player_id] = rec;

  renderSession(list, sessionKeyword());
  if (nowUid) renderChatStatus(nowUid);
  if (!hasNews) return;
  notifyNewMsg();
  if (nowUid) pollNewMsgs();
}

// Stores every count (blocked ones too) and tells whether an unblocked session rose.
function rememberUnread(list) {
  let rose = false;
  for (const rec of list) {
    const unread = unreadOf(rec);
    const old = lastUnreadMap[rec.player_id] ?? 0;
    if (!isBlockedSession(rec) && unread > old) rose = true;
    lastUnreadMap[rec.player_id] = unread;
  }
  return rose;
}

function sessionKeyword() {
  const box = document.getElementById('searchInput');
  return box ? box.value.trim().toLowerCase() : '';
}

function filterSessions() {
  renderSession(allSessions, sessionKeyword());
}

function compareSessions(a, b) {
  const groupA = hasUnreadToShow(a) ? 0 : 1;
  const groupB = hasUnreadToShow(b) ? 0 : 1;
  if (groupA !== groupB) return groupA - groupB;
  const byTime = timeTextOrder.compare(String(b.last_time ?? ''), String(a.last_time ?? ''));
  if (byTime !== 0) return byTime;
  return playerIdOrder.compare(String(a.player_id), String(b.player_id));
}

function sessionItemHtml(rec) {
  const pid = esc(rec.player_id);
  const active = String(rec.player_id) === nowUid ? ' active' : '';
  let html = '<div class="session-item' + active + '" data-pid="' + pid + '">';
  if (rec.online) html += '<span class="dot-on"></span>';
  html += pid;
  if (isBlockedSession(rec)) html += '<span class="block-badge">黑</span>';
  else if (unreadOf(rec) > 0) html += '<span class="unread-badge">' + esc(unreadOf(rec)) + '</span>';
  return html + '</div>';
}

// One pair of listeners on the list rather than two per item keeps a rebuild of thousands cheap.
function bindSessionItemEvents(box) {
  if (box.dataset.itemEventsBound) return;
  box.dataset.itemEventsBound = '1';
  box.addEventListener('click', (e) => {
    const item = e.target.closest('.session-item');
    if (item) openChat(item.dataset.pid);
  });
  box.addEventListener('contextmenu', (e) => {
    const item = e.target.closest('.session-item');
    if (item) rightSession(e, item.dataset.pid);
  });
}

function renderSession(list, keyword = '') {
  const box = document.getElementById('sessionList');
  if (!box) return;
  bindSessionItemEvents(box);
  const shown = list.filter((rec) => String(rec.player_id ?? '').toLowerCase().includes(keyword));
  shown.sort(compareSessions);
  box.innerHTML = shown.map(sessionItemHtml).join('');
}

function notifyNewMsg() {
  const now = Date.now();
  // A clock set back must not silence alerts until it catches up again.
  if (now >= lastNotifyTime && now - lastNotifyTime < ALERT_GAP_MS) return;
  lastNotifyTime = now;
  signalHost('play_msg_sound');
  document.title = ALERT_TITLE;
  signalHost('set_window_title', ALERT_TITLE);
  signalHost('start_flash');
}

function clearNewMsgTitle() {
  document.title = NORMAL_TITLE;
  signalHost('set_window_title', NORMAL_TITLE);
  signalHost('stop_flash');
}

function setMenuShown(id, shown) {
  const menu = document.getElementById(id);
  if (menu) menu.style.display = shown ? 'block' : 'none';
}

function rightSession(e, pid) {
  e.preventDefault();
  menuPlayer = pid;
  const blocked = isBlockedSession(sessionMap[pid]);
  const entry = document.getElementById('blockMenuText');
  if (entry) {
    entry.textContent = blocked ? '取消拉黑' : '拉黑玩家';
    entry.style.color = blocked ? '#2563eb' : '#ef4444';
  }
  const menu = document.getElementById('sessionMenu');
  if (!menu) return;
  menu.style.left = e.pageX + 'px';
  menu.style.top = e.pageY + 'px';
  menu.style.display = 'block';
}

function wireMenuHiding() {
  document.addEventListener('click', () => {
    setMenuShown('sessionMenu', false);
    setMenuShown('quickMenu', false);
  });
}

function postForPlayer(path, pid) {
  return api(path, { method: 'POST', body: JSON.stringify({ player_id: pid }) });
}

async function markSessionRead() {
  const pid = menuPlayer;
  await postForPlayer('/cs/mark_read', pid);
  setMenuShown('sessionMenu', false);
  refreshSessions();
}

async function deleteSession() {
  const pid = menuPlayer;
  if (!confirm('确定删除会话？')) {
    setMenuShown('sessionMenu', false);
    return;
  }
  await postForPlayer('/cs/del_session', pid);
  setMenuShown('sessionMenu', false);
  refreshSessions();
}

async function clearChat() {
  const pid = menuPlayer;
  if (!confirm('确定清空记录？')) {
    setMenuShown('sessionMenu', false);
    return;
  }
  await postForPlayer('/cs/clear_msg', pid);
  setMenuShown('sessionMenu', false);
  // The open conversation reloads, whichever session the menu was opened on.
  loadMsg();
}

async function toggleBlockPlayer() {
  const pid = menuPlayer;
  const blocked = isBlockedSession(sessionMap[pid]);
  if (!confirm(blocked ? '确定取消拉黑？' : '确定拉黑？')) {
    setMenuShown('sessionMenu', false);
    return;
  }
  await postForPlayer(blocked ? '/cs/unblock_player' : '/cs/block_player', pid);
  alert(blocked ? '已取消' : '已拉黑');
  setMenuShown('sessionMenu', false);
  refreshSessions();
}
