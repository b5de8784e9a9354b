// Image viewer: a layer over the window that shows one picture large, to zoom and pan.
// Zoom grows the picture's layout size rather than stretching it, so the engine draws from full
// resolution; the largest factor grows with the picture so that 1:1 stays reachable.

// Set once by bindZoomPan; the viewer's state lives inside it.
let zoomViewer = null;

function zoomImage(src) {
  if (zoomViewer) zoomViewer.open(src);
}

function closeZoom() {
  if (zoomViewer) zoomViewer.close();
}

function bindZoomPan() {
  const overlay = document.getElementById('imgOverlay');
  const img = document.getElementById('bigImg');
  if (!overlay || !img || zoomViewer) return;

  const MIN = 1;
  const MAX = 8;
  const SCALE_CEILING = 40;
  const FIT_TOLERANCE = 1.001;
  const PAN_SLACK = 60;
  const DRAG_THRESHOLD = 3;
  const CLICK_AFTER_DRAG_MS = 350;
  const HINT_MS = 3200;
  const WHEEL_RATE = 0.0022;
  const WHEEL_LINE_PX = 16;
  const WHEEL_PAGE_PX = 100;
  const WHEEL_STEP_MIN = 0.8;
  const WHEEL_STEP_MAX = 1.25;
  const HINT_TEXT = '滚轮 / 双指缩放 · 放大后拖动查看 · 点击关闭';

  let scale = 1;
  let tx = 0;
  let ty = 0;
  let baseW = 0;
  let baseH = 0;
  let maxScale = MAX;
  let dragging = false;
  let moved = false;
  let sx = 0;
  let sy = 0;
  let stx = 0;
  let sty = 0;
  let pinchD = 0;
  let dragEndAt = 0;
  let hint = null;
  let hintTimer = null;
  let openSeq = 0;

  const isOpen = () => overlay.style.display === 'block';
  const isZoomed = () => scale > FIT_TOLERANCE;
  // Math.round rounds halves toward positive infinity.
  const roundTo = (value, steps) => Math.round(value * steps) / steps;

  function clearExplicitSize() {
    img.style.maxWidth = '';
    img.style.maxHeight = '';
    img.style.width = '';
    img.style.height = '';
  }

  function measureBase() {
    clearExplicitSize();
    const box = img.getBoundingClientRect();
    baseW = box.width || img.naturalWidth || 0;
    baseH = box.height || img.naturalHeight || 0;
    let need = MAX;
    if (baseW > 0 && img.naturalWidth > 0) need = Math.max(need, img.naturalWidth / baseW);
    if (baseH > 0 && img.naturalHeight > 0) need = Math.max(need, img.naturalHeight / baseH);
    // The tiny allowance keeps float noise (8.340000000000001) from rounding up a whole step.
    maxScale = Math.min(SCALE_CEILING, Math.ceil(need * 100 - 1e-9) / 100);
  }

  function paint() {
    // Rounded so no number is ever written in exponent notation, which voids the whole transform.
    tx = roundTo(tx, 100);
    ty = roundTo(ty, 100);
    scale = roundTo(scale, 10000);
    if (!isZoomed()) {
      clearExplicitSize();
      baseW = 0;
      baseH = 0;
      tx = 0;
      ty = 0;
      scale = MIN;
    } else {
      if (!(baseW > 0) || !(baseH > 0)) measureBase();
      img.style.maxWidth = 'none';
      img.style.maxHeight = 'none';
      img.style.width = Math.round(baseW * scale) + 'px';
      img.style.height = Math.round(baseH * scale) + 'px';
    }
    img.style.transform = `translate(-50%,-50%) translate(${tx}px,${ty}px)`;
    overlay.classList.toggle('dragging', dragging);
  }

  function clampPan() {
    const box = img.getBoundingClientRect();
    const slack = isZoomed() ? PAN_SLACK : 0;
    const mx = Math.max(0, box.width / 2 - window.innerWidth / 2 + slack);
    const my = Math.max(0, box.height / 2 - window.innerHeight / 2 + slack);
    tx = Math.min(mx, Math.max(-mx, tx));
    ty = Math.min(my, Math.max(-my, ty));
  }

  function refresh() {
    paint();
    clampPan();
    paint();
  }

  // Keeps the point of the picture under (cx, cy) where it is.
  function zoomAt(cx, cy, factor) {
    const ns = Math.min(maxScale, Math.max(MIN, scale * factor));
    if (ns === scale) return;
    const f = ns / scale;
    const box = img.getBoundingClientRect();
    tx += (1 - f) * (cx - (box.left + box.width / 2));
    ty += (1 - f) * (cy - (box.top + box.height / 2));
    scale = ns;
    if (!isZoomed()) {
      tx = 0;
      ty = 0;
    }
    refresh();
  }

  function onDown(x, y) {
    dragging = true;
    moved = false;
    sx = x;
    sy = y;
    stx = tx;
    sty = ty;
    paint();
  }

  function onMove(x, y) {
    if (!dragging) return;
    const dx = x - sx;
    const dy = y - sy;
    if (!moved && (Math.abs(dx) > DRAG_THRESHOLD || Math.abs(dy) > DRAG_THRESHOLD)) moved = true;
    if (!moved) return;
    tx = stx + dx;
    ty = sty + dy;
    refresh();
  }

  function onUp() {
    if (dragging && moved) dragEndAt = Date.now();
    dragging = false;
    moved = false;
    paint();
  }

  const tDist = (a, b) => Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
  const tMid = (a, b) => ({ x: (a.clientX + b.clientX) / 2, y: (a.clientY + b.clientY) / 2 });

  function showHint() {
    if (!hint) {
      hint = document.createElement('div');
      hint.className = 'zoom-hint';
      hint.textContent = HINT_TEXT;
      document.body.appendChild(hint);
      // Lay it out hidden first so the first showing fades in too.
      void hint.offsetWidth;
    }
    hint.className = 'zoom-hint show';
    clearTimeout(hintTimer);
    hintTimer = setTimeout(() => { hint.className = 'zoom-hint'; }, HINT_MS);
  }

  function open(src) {
    if (!src) return;
    scale = MIN;
    tx = 0;
    ty = 0;
    dragging = false;
    moved = false;
    pinchD = 0;
    baseW = 0;
    baseH = 0;
    maxScale = MAX;
    clearExplicitSize();
    img.style.transform = '';
    overlay.classList.remove('dragging');
    const seq = ++openSeq;
    const thumb = thumbOf(src);
    img.src = thumb || src;
    overlay.style.display = 'block';
    showHint();
    if (!thumb || thumb === src) return;
    const full = new Image();
    // Only the latest opening, still open, may swap its full picture in.
    full.onload = () => {
      if (seq === openSeq && isOpen()) img.src = src;
    };
    full.src = src;
  }

  function close() {
    overlay.style.display = 'none';
  }

  function onWheel(e) {
    if (!isOpen()) return;
    e.preventDefault();
    let d = e.deltaY;
    if (e.deltaMode === 1) d *= WHEEL_LINE_PX;
    else if (e.deltaMode === 2) d *= WHEEL_PAGE_PX;
    const factor = Math.min(WHEEL_STEP_MAX, Math.max(WHEEL_STEP_MIN, Math.exp(-d * WHEEL_RATE)));
    zoomAt(e.clientX, e.clientY, factor);
  }

  function onMouseDown(e) {
    if (!isOpen() || e.button !== 0) return;
    e.preventDefault();
    onDown(e.clientX, e.clientY);
  }

  function onMouseMove(e) {
    if (!isOpen()) return;
    onMove(e.clientX, e.clientY);
  }

  function onMouseUp() {
    if (!isOpen()) return;
    onUp();
  }

  // Releasing a drag must not close the viewer: swallow the click that follows it.
  function onClickCapture(e) {
    if (!(e.target instanceof Node) || !overlay.contains(e.target)) return;
    if (Date.now() - dragEndAt > CLICK_AFTER_DRAG_MS) return;
    e.stopPropagation();
    e.preventDefault();
  }

  function onKeyDown(e) {
    if (!isOpen()) return;
    if (e.key === 'Escape' || e.keyCode === 27) closeZoom();
  }

  function onTouchStart(e) {
    if (!isOpen()) return;
    const t = e.touches;
    if (t.length >= 2) {
      dragging = false;
      pinchD = tDist(t[0], t[1]);
    } else if (t.length === 1) {
      pinchD = 0;
      onDown(t[0].clientX, t[0].clientY);
    }
  }

  function onTouchMove(e) {
    if (!isOpen()) return;
    const t = e.touches;
    if (t.length >= 2) {
      const d = tDist(t[0], t[1]);
      if (pinchD > 0 && d > 0) {
        const mid = tMid(t[0], t[1]);
        zoomAt(mid.x, mid.y, d / pinchD);
      }
      pinchD = d;
      e.preventDefault();
    } else if (t.length === 1 && dragging) {
      onMove(t[0].clientX, t[0].clientY);
      e.preventDefault();
    }
  }

  // The finger left after a pinch pans nothing until every finger is lifted.
  function onTouchEnd(e) {
    if (!isOpen()) return;
    const left = e.touches.length;
    if (left === 0) {
      onUp();
      pinchD = 0;
    } else if (left === 1) {
      pinchD = 0;
      dragging = false;
    }
  }

  // A new picture (thumbnail or full) has its own fitted size; a zoomed view keeps its factor.
  function onImageLoad() {
    baseW = 0;
    baseH = 0;
    if (isZoomed()) refresh();
  }

  // Document-level wheel and touch listeners are passive unless told otherwise.
  const active = { passive: false };
  document.addEventListener('wheel', onWheel, active);
  document.addEventListener('mousedown', onMouseDown);
  document.addEventListener('mousemove', onMouseMove);
  document.addEventListener('mouseup', onMouseUp);
  document.addEventListener('click', onClickCapture, true);
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('touchstart', onTouchStart, active);
  document.addEventListener('touchmove', onTouchMove, active);
  document.addEventListener('touchend', onTouchEnd);
  document.addEventListener('touchcancel', onTouchEnd);
  img.addEventListener('load', onImageLoad);
  // Assigned, not added: replaces any inline handler so a click closes once.
  overlay.onclick = () => closeZoom();

  zoomViewer = { open, close };
}
