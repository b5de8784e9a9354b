// Composer: the text area, pending picture attachments, emoji panel, screenshot tip and sending.

const ATTACH_LIMIT = 6;
const SHOT_TIP_MS = 8000;
// Files this small, and every GIF (it may be animated), are uploaded as they are.
const SHRINK_MIN_BYTES = 300 * 1024;
const SHRINK_MAX_SIDE = 1600;
const SHRINK_JPEG_QUALITY = 0.82;

let attachList = [];
let shotTimer = null;

function composerSendButton() {
  return document.querySelector('.send-btn');
}

function makePreviewUrl(file) {
  try {
    return URL.createObjectURL(file);
  } catch (e) {
    return '';
  }
}

function releasePreviewUrl(entry) {
  if (!entry || entry.kind !== 'file' || !entry.preview) return;
  try {
    URL.revokeObjectURL(entry.preview);
  } catch (e) {
    // Nothing to release.
  }
}

function addAttachFile(file) {
  if (!file || attachList.length >= ATTACH_LIMIT) return;
  attachList.push({ kind: 'file', file, preview: makePreviewUrl(file) });
  renderAttach();
}

function addAttachUrl(url) {
  if (!url || attachList.length >= ATTACH_LIMIT) return;
  attachList.push({ kind: 'url', url, preview: url });
  renderAttach();
}

function removeAttach(i) {
  if (i < 0 || i >= attachList.length) return;
  releasePreviewUrl(attachList[i]);
  attachList.splice(i, 1);
  renderAttach();
}

function attachItemHtml(entry, i) {
  const cls = entry.kind === 'url' ? 'attach-item emoji' : 'attach-item';
  // The index is current: every change of the list redraws the bar.
  return `<div class="${cls}"><img alt="" src="${esc(entry.preview)}">` +
    `<button type="button" class="attach-del" title="移除" ` +
    `onclick="event.stopPropagation(); removeAttach(${i})">×</button></div>`;
}

function renderAttach() {
  const bar = document.getElementById('attach-bar');
  if (bar) {
    bar.innerHTML = attachList.map(attachItemHtml).join('');
    bar.classList.toggle('show', attachList.length > 0);
  }
  updateSendState();
}

function updateSendState() {
  const btn = composerSendButton();
  const input = document.getElementById('msgInput');
  if (!btn) return;
  const hasText = !!input && input.value.trim() !== '';
  btn.disabled = !hasText && attachList.length === 0;
}

function updateCount() {
  updateSendState();
}

// --- Emoji panel ---

function closeEmoji() {
  const panel = document.getElementById('emoji-panel');
  const btn = document.getElementById('btn-emoji');
  if (panel) panel.classList.remove('show');
  if (btn) btn.classList.remove('on');
}

function toggleEmoji() {
  hideShotTip();
  const panel = document.getElementById('emoji-panel');
  if (!panel) return;
  const open = panel.classList.toggle('show');
  const btn = document.getElementById('btn-emoji');
  if (btn) btn.classList.toggle('on', open);
  if (open) loadEmojiList();
}

function emojiUrl(name) {
  return host + '/uploads/biaoqing/' + encodeURIComponent(name);
}

function emojiGridHtml(names) {
  const buttons = names.map((name) => {
    const url = emojiUrl(name);
    return `<button type="button" title="${esc(name)}" data-url="${esc(url)}" ` +
      `onclick="pickEmoji(this)"><img alt="" loading="lazy" src="${esc(url)}"></button>`;
  });
  return `<div class="emoji-grid">${buttons.join('')}</div>`;
}

function pickEmoji(button) {
  addAttachUrl(button.dataset.url);
  closeEmoji();
}

async function loadEmojiList() {
  const panel = document.getElementById('emoji-panel');
  if (!panel) return;
  panel.innerHTML = '<div class="emoji-empty">表情加载中…</div>';
  try {
    // Not cached, and not queued behind an earlier load of the same address that still hangs.
    const res = await fetch(host + '/api/game/emoji_list', { cache: 'no-store' });
    const j = await res.json();
    const names = j && j.code === 200 && Array.isArray(j.data) ? j.data : [];
    if (names.length === 0) {
      panel.innerHTML = '<div class="emoji-empty">还没有表情<br>' +
        '把表情图片放到服务端的 uploads/biaoqing 目录里就会自动出现</div>';
      return;
    }
    panel.innerHTML = emojiGridHtml(names);
  } catch (e) {
    panel.innerHTML = '<div class="emoji-empty">表情加载失败，稍后再试</div>';
  }
}

// --- Screenshot tip ---

function hideShotTip() {
  const tip = document.getElementById('shot-tip');
  if (tip) tip.classList.remove('show');
  clearTimeout(shotTimer);
  shotTimer = null;
}

function showShotTip() {
  const tip = document.getElementById('shot-tip');
  if (!tip) return;
  if (tip.classList.contains('show')) {
    hideShotTip();
    return;
  }
  closeEmoji();
  tip.classList.add('show');
  clearTimeout(shotTimer);
  shotTimer = setTimeout(hideShotTip, SHOT_TIP_MS);
}

// Runs in the capture phase, so it sees the click before any element can stop it.
function hideShotTipOnOutsideClick(e) {
  const tip = document.getElementById('shot-tip');
  if (!tip || !tip.classList.contains('show')) return;
  const btn = document.getElementById('btn-shot');
  const target = e.target;
  if (target instanceof Node && (tip.contains(target) || (btn && btn.contains(target)))) return;
  hideShotTip();
}

// --- Picture tool, paste and keys ---

function chooseImage() {
  if (!nowUid) {
    alert('请先选择玩家');
    return;
  }
  const input = document.getElementById('fileInput');
  if (!input) return;
  input.value = '';
  // Assigned, not added: one handler however often the tool is used.
  input.onchange = () => {
    const file = input.files && input.files[0];
    if (file) addAttachFile(file);
    input.value = '';
  };
  input.click();
}

function onComposerPaste(e) {
  const items = (e.clipboardData && e.clipboardData.items) || [];
  for (const item of items) {
    if (item.kind !== 'file' || !String(item.type).startsWith('image/')) continue;
    e.preventDefault();
    addAttachFile(item.getAsFile());
    return;
  }
}

function onComposerKeydown(e) {
  // Keys typed here are the composer's alone (the viewer's Escape must not see them).
  e.stopPropagation();
  if (e.key !== 'Enter' || e.shiftKey) return;
  // Enter that confirms an input-method candidate belongs to the input method.
  if (e.isComposing || e.keyCode === 229) return;
  e.preventDefault();
  send();
}

function wireComposerInput() {
  document.addEventListener('click', hideShotTipOnOutsideClick, true);
  const input = document.getElementById('msgInput');
  if (!input) return;
  input.addEventListener('paste', onComposerPaste);
  input.addEventListener('input', updateSendState);
  input.addEventListener('keydown', onComposerKeydown);
}

function wireComposer() {
  try {
    // Assigned, not added: replaces any inline handler so one click toggles once.
    document.getElementById('btn-emoji').onclick = () => toggleEmoji();
    document.getElementById('btn-shot').onclick = () => showShotTip();
    updateSendState();
  } catch (e) {
    // A page without the tools still works for typing.
  }
}

// --- Shrinking and uploading pictures ---

function jpegNameFor(name) {
  return (name || 'image').replace(/\.[^.]*$/, '') + '.jpg';
}

function dataUrlToBytes(dataUrl) {
  const binary = atob(dataUrl.slice(dataUrl.indexOf(',') + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function loadDetachedImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('image did not load'));
    img.src = url;
  });
}

function reencodeAsJpeg(img, sourceName) {
  const w = img.naturalWidth;
  const h = img.naturalHeight;
  if (!w || !h) return null;
  const k = Math.min(1, SHRINK_MAX_SIDE / Math.max(w, h));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(w * k));
  canvas.height = Math.max(1, Math.round(h * k));
  const ctx = canvas.getContext('2d');
  // JPEG has no alpha: transparent parts would otherwise turn black.
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  const bytes = dataUrlToBytes(canvas.toDataURL('image/jpeg', SHRINK_JPEG_QUALITY));
  return new File([bytes], jpegNameFor(sourceName), { type: 'image/jpeg' });
}

async function compressForUpload(file) {
  try {
    if (!file) return file;
    const type = String(file.type || '').toLowerCase();
    if (!type.startsWith('image/')) return file;
    if (type.includes('gif') || file.size <= SHRINK_MIN_BYTES) return file;
    const url = URL.createObjectURL(file);
    try {
      const img = await loadDetachedImage(url);
      const shrunk = reencodeAsJpeg(img, file.name);
      return shrunk && shrunk.size > 0 && shrunk.size < file.size ? shrunk : file;
    } finally {
      URL.revokeObjectURL(url);
    }
  } catch (e) {
    return file;
  }
}

// playerId pins the upload to the conversation a send started in; alone it names the current one.
async function uploadImage(file, playerId) {
  try {
    const upload = await compressForUpload(file);
    const form = new FormData();
    form.append('file', upload, (upload && upload.name) || 'image.jpg');
    form.append('player_id', playerId === undefined ? nowUid : playerId);
    const headers = authToken ? { 'X-Auth-Token': authToken } : {};
    const res = await fetch(host + '/api/cs/upload_image', { method: 'POST', headers, body: form });
    const j = await res.json();
    if (!j || j.code !== 200) alert('上传失败：' + ((j && j.msg) || '未知'));
  } catch (e) {
    alert('上传异常：' + (e && e.message));
  }
}

// --- Sending ---

function postReply(playerId, content) {
  return api('/cs/reply', {
    method: 'POST',
    body: JSON.stringify({ player_id: playerId, content }),
  });
}

async function sendText(playerId, text) {
  const j = await postReply(playerId, text);
  if (j && j.code === 200) return;
  const code = j && j.code;
  if (code === 429 || code === 413) alert((j && j.msg) || '发送太快了，请稍后再试');
  else alert('发送失败，请检查网络');
}

async function sendAttachment(playerId, entry) {
  try {
    if (entry.kind === 'url') await postReply(playerId, '[img]' + entry.url);
    else await uploadImage(entry.file, playerId);
  } finally {
    releasePreviewUrl(entry);
  }
}

// Background follow-ups: a failure in one must not keep the send button stuck.
async function afterSend() {
  try {
    await pollNewMsgs();
  } catch (e) { /* the next refresh polls again */ }
  try {
    clearNewMsgTitle();
  } catch (e) { /* title and tray are cosmetic */ }
  try {
    Promise.resolve(refreshSessions()).catch(() => {});
  } catch (e) { /* the 2 s refresh catches up */ }
}

async function send() {
  if (!nowUid) {
    alert('请先选择玩家会话');
    return;
  }
  // Every request of this send names the player it started with, even if another opens meanwhile.
  const playerId = nowUid;
  const input = document.getElementById('msgInput');
  const text = input ? input.value.trim() : '';
  const items = attachList.slice();
  if (!text && items.length === 0) return;

  if (input) input.value = '';
  attachList = [];
  renderAttach();

  if (text) await sendText(playerId, text);
  for (const entry of items) {
    try {
      await sendAttachment(playerId, entry);
    } catch (e) {
      // One failed item must not stop the rest.
    }
  }
  await afterSend();
  updateSendState();
}
