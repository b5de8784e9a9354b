// Quick replies: a list kept in the host's settings file, shared by every account on this machine.

let localQuickList = [];
// The index of the item whose menu opened last; two items with equal text stay distinct.
let currentQuickId = null;
let currentQuickText = '';

async function loadQuick() {
  try {
    const cfg = await window.hostApi.getLocalConfig();
    // The host stores whatever it was given, so anything but a list counts as none.
    localQuickList = cfg && Array.isArray(cfg.quick_list) ? cfg.quick_list : [];
  } catch (e) {
    localQuickList = [];
  }
  renderQuick();
}

function quickItemText(item) {
  return item.text === undefined || item.text === null ? '' : String(item.text);
}

function renderQuick() {
  const box = document.getElementById('quickList');
  if (!box) return;
  box.textContent = '';
  localQuickList.forEach((item, index) => {
    const el = document.createElement('div');
    el.className = 'quick';
    el.setAttribute('data-qi', String(index));
    box.appendChild(el);
    if (item === undefined || item === null) return;
    // Plain text only: a reply full of <>&"' must show and fill exactly as typed.
    const text = quickItemText(item);
    el.textContent = text;
    el.addEventListener('click', () => fillText(text));
    el.addEventListener('contextmenu', (e) => rightQuick(e, index, text));
  });
}

function saveQuick() {
  return window.hostApi.saveQuickList(localQuickList);
}

function fillText(txt) {
  const input = document.getElementById('msgInput');
  if (!input) return;
  input.value = txt;
  updateCount();
}

function rightQuick(e, id, txt) {
  e.preventDefault();
  currentQuickId = id;
  currentQuickText = txt;
  const menu = document.getElementById('quickMenu');
  if (!menu) return;
  menu.style.display = 'block';
  menu.style.left = e.pageX + 'px';
  menu.style.top = e.pageY + 'px';
}

// Writes the changed list and reads it back. A refused save puts the list back as the panel
// shows it, so the indexes behind the drawn items keep pointing at the items they show.
async function commitQuickChange(changed) {
  const before = localQuickList;
  localQuickList = changed;
  try {
    await saveQuick();
  } catch (e) {
    localQuickList = before;
    return;
  }
  await loadQuick();
}

function hasCurrentQuick() {
  return Number.isInteger(currentQuickId) && currentQuickId >= 0 && currentQuickId < localQuickList.length;
}

async function addQuick() {
  const input = prompt('快捷回复内容：', '');
  if (input === null) return;
  const text = input.trim();
  if (!text) return;
  await commitQuickChange(localQuickList.concat([{ id: Date.now(), text }]));
}

async function editQuick() {
  if (!hasCurrentQuick()) return;
  const index = currentQuickId;
  const input = prompt('修改内容：', currentQuickText);
  if (input === null) return;
  const text = input.trim();
  if (!text) return;
  const changed = localQuickList.slice();
  changed[index] = Object.assign({}, changed[index], { text });
  await commitQuickChange(changed);
}

async function delQuick() {
  if (!hasCurrentQuick()) return;
  const index = currentQuickId;
  if (!confirm('确定删除？')) return;
  const changed = localQuickList.slice();
  changed.splice(index, 1);
  await commitQuickChange(changed);
}
