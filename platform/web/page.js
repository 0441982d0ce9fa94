// The page's side of the web backend (platform/web/): input events queued
// for the frame loop, the canvas fitted to the page, images preloaded before
// the first frame, sprite and text textures rasterised by the browser, the
// hidden input element that brings up a phone's keyboard.
var Module = typeof Module !== 'undefined' ? Module : {};
(function() {
  var page = Module.bvPage = {};
  var events = [];
  var gl = null;
  var images = {};  // resource path without extension ("Sprites/ball") -> loaded <img>
  var scratch = null, scratchCtx = null;  // rasterising canvas
  var measureCtx = null;
  var textField = null;
  page.frame = -1;
  // For the page's tests (set from window.bvBeforeStart): with fixedStep every
  // frame advances the game by exactly 1/60 s, and while holdAt >= 0 no frame
  // after that one runs (input waits for the next frame), so a test can take
  // the same picture at the same frame on every run.
  page.fixedStep = false;
  page.holdAt = -1;
  page.started = new Promise(function(resolve) { page.resolveStarted = resolve; });

  function canvas() { return Module.canvas; }

  // ---- fonts: the system's Noto families, Han forms by the text's language
  var cjkFamily = { 'ja': '"Noto Sans CJK JP"', 'ko': '"Noto Sans CJK KR"', 'zh-Hant': '"Noto Sans CJK TC"' };
  function font(px, bold, language) {
    return (bold ? 'bold ' : '') + px + 'px "Noto Sans", "Noto Sans Thai", ' + (cjkFamily[language] || '"Noto Sans CJK SC"') +
        ', "DejaVu Sans", sans-serif';
  }
  function measurer() {
    if (!measureCtx) measureCtx = document.createElement('canvas').getContext('2d');
    return measureCtx;
  }
  page.measure = function(text, px, bold) {
    var ctx = measurer();
    ctx.font = font(px, bold, '');
    return ctx.measureText(text).width;
  };
  // [line height, ascent] of the primary face at px.
  var lineCache = {};
  page.lineMetrics = function(px) {
    if (lineCache[px]) return lineCache[px];
    var ctx = measurer();
    ctx.font = font(px, false, '');
    var m = ctx.measureText('Hg');
    var ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
    if (!(ascent > 0)) { ascent = px * 0.95; descent = px * 0.3; }
    return (lineCache[px] = [ascent + descent, ascent]);
  };

  // ---- textures
  page.useGl = function(context) { gl = context; };
  function rasteriser(w, h) {
    if (!scratch) {
      scratch = document.createElement('canvas');
      scratchCtx = scratch.getContext('2d');
    }
    scratch.width = w;
    scratch.height = h;
    scratchCtx.clearRect(0, 0, w, h);
    return scratchCtx;
  }
  function upload() {
    var tex = gl.createTexture();
    var id = GL.getNewId(GL.textures);
    tex.name = id;
    GL.textures[id] = tex;
    gl.bindTexture(gl.TEXTURE_2D, tex);
    // Row 0 at the bottom: the engine's v runs upward.
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, scratch);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return id;
  }
  page.spriteTexture = function(path, w, h) {
    var img = images[path];
    if (!img) return 0;
    rasteriser(w, h).drawImage(img, 0, 0, w, h);
    return upload();
  };
  // White text on transparency, one line; with an outline the texture grows
  // by it on each side (as the desktop's font set renders).
  page.textTexture = function(text, px, bold, outline, language, sizePtr) {
    // The line metrics first: the first reading at a size sets the shared
    // measuring context to the regular face, so measuring the run before it
    // would size a bold run's texture for the regular face and cut its end.
    var metrics = page.lineMetrics(px);
    var ctx = measurer();
    ctx.font = font(px, bold, language);
    var pad = Math.max(0, outline);
    var w = Math.max(1, Math.ceil(ctx.measureText(text).width) + 2 * pad);
    var h = Math.max(1, Math.ceil(metrics[0]) + 2 * pad);
    var r = rasteriser(w, h);
    scratch.lang = language || 'en';
    r.font = font(px, bold, language);
    r.textBaseline = 'alphabetic';
    r.fillStyle = '#fff';
    if (outline > 0) {
      r.strokeStyle = '#fff';
      r.lineJoin = 'round';
      r.lineWidth = 2 * outline;
      r.strokeText(text, pad, pad + metrics[1]);
    }
    r.fillText(text, pad, pad + metrics[1]);
    HEAP32[sizePtr >> 2] = w;
    HEAP32[(sizePtr >> 2) + 1] = h;
    return upload();
  };

  // ---- the canvas and the letterbox
  page.fitCanvas = function() {
    var c = canvas(), dpr = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(c.clientWidth * dpr)), h = Math.max(1, Math.round(c.clientHeight * dpr));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    return [w, h];
  };
  // A point of the 1080 x 1920 screen (origin bottom-left) in page
  // coordinates, for tests that tap what the game shows.
  page.screenToClient = function(x, y, screenW, screenH) {
    var c = canvas(), r = c.getBoundingClientRect();
    var k = c.width / r.width;
    var scale = Math.min(c.width / screenW, c.height / screenH);
    var bw = Math.round(screenW * scale), bh = Math.round(screenH * scale);
    var bx = Math.floor((c.width - bw) / 2), by = Math.floor((c.height - bh) / 2);
    return { x: r.left + (bx + x * scale) / k, y: r.top + (c.height - (by + y * scale)) / k };
  };
  function at(ev) {
    var c = canvas(), r = c.getBoundingClientRect();
    return { x: (ev.clientX - r.left) * (c.width / r.width), y: (ev.clientY - r.top) * (c.height / r.height) };
  }

  // ---- input
  page.takeEvents = function() { var e = events; events = []; return e; };
  function push(type, fields) {
    fields = fields || {};
    fields.type = type;
    events.push(fields);
  }
  function listen() {
    var c = canvas();
    c.style.touchAction = 'none';  // the page must not scroll or zoom under a finger
    // One pointer, as on the desktop: the first finger or the mouse.
    c.addEventListener('pointerdown', function(ev) {
      if (!ev.isPrimary || ev.button > 0) return;
      c.setPointerCapture(ev.pointerId);
      push('down', at(ev));
      ev.preventDefault();
    });
    c.addEventListener('pointermove', function(ev) { if (ev.isPrimary) push('move', at(ev)); });
    var up = function(ev) { if (ev.isPrimary) push('up', at(ev)); };
    c.addEventListener('pointerup', up);
    c.addEventListener('pointercancel', up);
    c.addEventListener('pointerleave', function(ev) { if (ev.isPrimary && ev.pointerType === 'mouse') push('leave'); });
    c.addEventListener('wheel', function(ev) {
      var p = at(ev), line = ev.deltaMode === 1 ? 1 : ev.deltaMode === 2 ? 10 : 1 / 100;
      p.dx = ev.deltaX * line;
      p.dy = -ev.deltaY * line;
      push('wheel', p);
      ev.preventDefault();
    }, { passive: false });
    c.addEventListener('contextmenu', function(ev) { ev.preventDefault(); });
    var keys = ['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Enter', 'Escape', 'Tab'];
    window.addEventListener('keydown', function(ev) {
      var ctrl = ev.ctrlKey || ev.metaKey;
      var wanted = keys.indexOf(ev.key) >= 0 || (ctrl && /^[acvx]$/i.test(ev.key));
      if (!wanted) return;
      push('key', { key: ev.key, ctrl: ctrl, shift: ev.shiftKey });
      // The game edits the text; the hidden field must stay empty.
      if (ev.key !== 'v' || !ctrl) ev.preventDefault();
    });
    // The app is in the background while the page is hidden or loses focus.
    document.addEventListener('visibilitychange', function() { push('focus', { focused: !document.hidden }); });
    window.addEventListener('blur', function() { push('focus', { focused: false }); });
    window.addEventListener('focus', function() { push('focus', { focused: true }); });

    textField = document.getElementById('bv-text');
    if (textField) {
      textField.addEventListener('input', function(ev) {
        if (ev.isComposing) return;
        if (textField.value) push('text', { text: textField.value });
        textField.value = '';
      });
      textField.addEventListener('compositionupdate', function(ev) {
        push('composition', { text: ev.data || '', cursor: (ev.data || '').length });
      });
      textField.addEventListener('compositionend', function(ev) {
        push('composition', { text: '', cursor: 0 });
        if (ev.data) push('text', { text: ev.data });
        textField.value = '';
      });
      textField.addEventListener('paste', function(ev) {
        var t = ev.clipboardData && ev.clipboardData.getData('text');
        if (t) push('text', { text: t });
        ev.preventDefault();
      });
    }
  }
  page.textInput = function(on, x, y, h) {
    if (!textField) return;
    if (on) {
      var c = canvas(), k = c.getBoundingClientRect().width / c.width;
      textField.style.left = (x * k) + 'px';
      textField.style.top = (y * k) + 'px';
      textField.style.height = Math.max(1, h * k) + 'px';
      if (document.activeElement !== textField) textField.focus({ preventScroll: true });
    } else if (document.activeElement === textField) {
      textField.blur();
    }
  };

  page.frameDone = function(frame) {
    page.frame = frame;
    if (frame === 0) {
      var loading = document.getElementById('bv-loading');
      if (loading) loading.style.display = 'none';
      page.resolveStarted();
    }
  };
  page.fatal = function(message) {
    var loading = document.getElementById('bv-loading');
    if (loading) loading.textContent = message;
  };

  // ---- every image of the assets decoded before the first frame, so a
  // sprite draws on the frame it first appears (the browser decodes
  // asynchronously). SVG goes through <img>, which renders vectors at any size.
  page.imagesReady = false;
  page.preloadImages = function() {
    var files = [];
    (function walk(dir, rel) {
      FS.readdir(dir).forEach(function(name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name, r = rel ? rel + '/' + name : name;
        if (FS.isDir(FS.stat(path).mode)) walk(path, r);
        else if (/\.(svg|png)$/.test(name)) files.push([path, r]);
      });
    })('/assets', '');
    var left = files.length;
    if (!left) page.imagesReady = true;
    var done = function() { if (--left === 0) page.imagesReady = true; };
    files.forEach(function(f) {
      var svg = /\.svg$/.test(f[0]);
      var key = f[1].replace(/\.(svg|png)$/, '');
      // An SVG and a PNG of one name: the SVG, as the desktop picks it.
      var blob = new Blob([FS.readFile(f[0])], { type: svg ? 'image/svg+xml' : 'image/png' });
      var img = new Image();
      img.onload = function() { if (svg || !images[key]) images[key] = img; done(); };
      img.onerror = function() { console.warn('image ' + f[1] + ' could not be decoded'); done(); };
      img.src = URL.createObjectURL(blob);
    });
  };

  Module.postRun = Module.postRun || [];
  Module.postRun.unshift(listen);
})();
