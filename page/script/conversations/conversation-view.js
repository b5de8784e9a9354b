// Conversation view: header, status line, paged messages, polling, search and pictures.

const CHAT_PAGE = 60;
const POLL_LIMIT = 100;
const OLDER_TRIGGER_PX = 50;
const IMG_PREFIX = '[img]';

let nowUid = '';
let chatMsgs = [];
let chatHasMore = true;
let chatLoadingOlder = false;

// Bumped by every first-page load, so a reply asked for an earlier view is dropped.
let chatView = 0;

function setTextOf(id, text) {
  const el = document.getElementById(id);
  if (el) el.textContent = text;
}

function shownOrDefault(value, fallback) {
  const missing = value === undefined || value === null || value === '' || value === 0 || value === '0';
  return missing ? fallback : String(value);
}

function openChat(pid) {
  nowUid = String(pid);
  setTextOf('chatTitle', '与 ' + nowUid + ' 聊天中');
  const rec = sessionMap[nowUid] || {};
  setTextOf('playerLevel', shownOrDefault(rec.level, '0'));
  setTextOf('playerServer', shownOrDefault(rec.server, '未知'));
  setTextOf('playerPay', shownOrDefault(rec.pay, '0'));
  renderChatStatus(nowUid);
  const search = document.getElementById('chatSearch');
  if (search) search.value = '';
  loadMsg();
  renderSession(allSessions, sessionKeyword());
  clearNewMsgTitle();
}

function agoText(timeText) {
  if (!timeText) return '';
  const time = new Date(String(timeText).replace(/-/g, '/')).getTime();
  if (!time) return '';
  const d = Math.floor((Date.now() - time) / 1000);
  if (d < 60) return '刚刚';
  if (d < 3600) return Math.floor(d / 60) + '分钟前';
  if (d < 86400) return Math.floor(d / 3600) + '小时前';
  return Math.floor(d / 86400) + '天前';
}

function renderChatStatus(pid) {
  const box = document.getElementById('chatStatus');
  if (!box) return;
  const rec = sessionMap[pid] || {};
  let html;
  if (rec.online) {
    html = '<span class="dot-on"></span><span class="on">在线</span>';
  } else {
    const ago = agoText(rec.last_seen);
    html = '<span class="dot-off"></span>' + (ago ? '最后活跃 ' + ago : '离线');
  }
  if (rec.ip) {
    html += ' · IP ' + esc(rec.ip);
    if (rec.ip_area) html += ' · ' + esc(rec.ip_area);
  }
  box.innerHTML = html;
}

// Query order is fixed: player, optional anchor, limit.
function msgListPath(pid, anchor, limit) {
  let path = '/cs/msg_list?player_id=' + encodeURIComponent(pid);
  if (anchor) path += '&' + anchor.name + '=' + encodeURIComponent(String(anchor.id));
  return path + '&limit=' + limit;
}

function lastLoadedId() {
  return Number(chatMsgs[chatMsgs.length - 1].id);
}

function chatKeyword() {
  const box = document.getElementById('chatSearch');
  return box ? box.value.trim().toLowerCase() : '';
}

async function loadMsg() {
  if (!nowUid) return;
  const pid = nowUid;
  const view = ++chatView;
  chatMsgs = [];
  chatHasMore = true;
  const wrap = document.getElementById('chatSearchWrap');
  if (wrap) wrap.style.display = 'block';
  const res = await api(msgListPath(pid, null, CHAT_PAGE));
  if (view !== chatView) return;
  if (!res || res.code !== 200) return;
  chatMsgs = Array.isArray(res.data) ? res.data : [];
  chatHasMore = res.has_more === true;
  renderMsgs(true);
}

async function pollNewMsgs() {
  if (!nowUid || chatMsgs.length === 0) return;
  const view = chatView;
  const res = await api(msgListPath(nowUid, { name: 'after_id', id: chatMsgs[chatMsgs.length - 1].id }, POLL_LIMIT));
  if (view !== chatView) return;
  if (!res || res.code !== 200 || !Array.isArray(res.data) || res.data.length === 0) return;
  // Overlapping polls ask from the same anchor; only what is still newer gets in.
  const newest = lastLoadedId();
  const fresh = res.data.filter((m) => Number(m.id) > newest);
  if (fresh.length === 0) return;
  chatMsgs = chatMsgs.concat(fresh);
  if (chatKeyword()) {
    renderMsgs(true);
    return;
  }
  const box = document.getElementById('msgBox');
  if (!box) return;
  box.insertAdjacentHTML('beforeend', fresh.map(oneMsgHtml).join(''));
  scrollMsgsBottom();
}

async function loadOlderMsgs() {
  if (!nowUid || !chatHasMore || chatLoadingOlder || chatMsgs.length === 0) return;
  chatLoadingOlder = true;
  try {
    const view = chatView;
    const box = document.getElementById('msgBox');
    const heightBefore = box.scrollHeight;
    const offsetBefore = box.scrollTop;
    const res = await api(msgListPath(nowUid, { name: 'before_id', id: chatMsgs[0].id }, CHAT_PAGE));
    if (view !== chatView) return;
    if (!res || res.code !== 200 || !Array.isArray(res.data) || res.data.length === 0) {
      chatHasMore = false;
      return;
    }
    chatMsgs = res.data.concat(chatMsgs);
    chatHasMore = res.has_more === true;
    if (chatKeyword()) {
      renderMsgs(false);
      return;
    }
    box.insertAdjacentHTML('afterbegin', res.data.map(oneMsgHtml).join(''));
    // Holds the reading position: what was on screen stays where it was.
    box.scrollTop = box.scrollHeight - heightBefore + offsetBefore;
  } finally {
    chatLoadingOlder = false;
  }
}

function bindMsgScroll() {
  const box = document.getElementById('msgBox');
  if (!box || box.dataset.scrollBound) return;
  box.dataset.scrollBound = '1';
  box.addEventListener('scroll', () => {
    if (box.scrollTop < OLDER_TRIGGER_PX) loadOlderMsgs();
  });
}

function wireChatSearch() {
  const search = document.getElementById('chatSearch');
  if (search) search.addEventListener('input', filterChatMsgs);
}

function filterChatMsgs() {
  renderMsgs(false);
}

function messageMatches(m, keyword) {
  return String(m.content ?? '').toLowerCase().includes(keyword)
    || String(m.create_time ?? '').toLowerCase().includes(keyword);
}

function renderMsgs(full) {
  const box = document.getElementById('msgBox');
  if (!box) return;
  const keyword = chatKeyword();
  const shown = keyword ? chatMsgs.filter((m) => messageMatches(m, keyword)) : chatMsgs;
  if (shown.length === 0) {
    box.innerHTML = '<div style="text-align:center;color:#64748b;padding:30px">'
      + (keyword ? '无匹配消息' : '暂无消息') + '</div>';
    return;
  }
  box.innerHTML = shown.map(oneMsgHtml).join('');
  if (full) scrollMsgsBottom();
}

function scrollMsgsBottom() {
  const box = document.getElementById('msgBox');
  if (box) box.scrollTop = box.scrollHeight;
}

function pictureHtml(fullUrl) {
  const thumb = thumbOf(fullUrl);
  const src = thumb ? ' src="' + esc(thumb) + '"' : '';
  return '<img' + src + ' loading="lazy" alt="" data-full="' + esc(fullUrl) + '"'
    + ' onclick="zoomImage(this.dataset.full)" onerror="imgFallback(this)">';
}

function oneMsgHtml(m) {
  const fromPlayer = m.sender_type === 0;
  const content = String(m.content ?? '');
  const isPicture = content.startsWith(IMG_PREFIX);
  const body = isPicture ? pictureHtml(content.slice(IMG_PREFIX.length)) : esc(content);
  return '<div class="msg-row ' + (fromPlayer ? 'msg-left' : 'msg-right') + '">'
    + '<div class="msg-header">' + esc(fromPlayer ? nowUid : nick)
    + '<span class="msg-header-time">' + esc(m.create_time) + '</span></div>'
    + '<div class="msg-bubble' + (isPicture ? ' imgonly' : '') + '">' + body + '</div></div>';
}

function thumbOf(url) {
  try {
    if (!url) return url;
    const text = String(url);
    if (!text.includes('/uploads/')) return url;
    if (text.includes('/uploads/biaoqing/')) return url;
    if (/_t\.jpg$/i.test(text)) return url;
    if (!/\.(jpg|jpeg|png|gif|webp|bmp)$/i.test(text)) return url;
    return text.replace(/\.[A-Za-z0-9]+$/, '_t.jpg');
  } catch (e) {
    return url;
  }
}

function imgFallback(img) {
  try {
    if (img.dataset.fallbackTried) return;
    img.dataset.fallbackTried = '1';
    const full = img.dataset.full || '';
    if (full && full !== img.getAttribute('src')) img.src = full;
  } catch (e) {
    // A broken picture stays broken.
  }
}
