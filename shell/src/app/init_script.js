(function () {
  if (window.__quarnWin) return;
  window.__quarnWin = 1;

  // Must stay the native portal prefix without its final "/": both come from one build setting.
  var FZ = "@QUARN_PORTAL_ORIGIN@";
  // The site's root address; the page's own logo link takes its origin from the same setting.
  var SITE = "@QUARN_SITE_ORIGIN@/";

  // Looked up at every call: the runtime may install the bridge after this script has started.
  function inv(c, a) {
    return window.__QUARN__.invoke(c, a);
  }

  function sameOrigin(x) {
    return x.protocol === location.protocol && x.host === location.host;
  }

  // Outside web addresses belong in the default browser; the same test as the native navigation
  // handler.
  function ext(u) {
    try {
      var x = new URL(u, document.URL);
      if ((x.protocol === "http:" || x.protocol === "https:") && !/(^|\.)localhost$/.test(x.hostname)) return x.href;
    } catch (e) {}
    return null;
  }

  function openExt(u) {
    try {
      inv("plugin:opener|open_url", { url: u });
    } catch (e) {}
  }

  var open0 = window.open;
  var fetch0 = window.fetch;

  window.open = function (u) {
    var e = ext(u);
    if (e !== null) {
      openExt(e);
      return null;
    }
    return open0.apply(window, arguments);
  };

  document.addEventListener("click", function (ev) {
    var t = ev.target;
    if (!t || typeof t.closest !== "function") return;
    var a = t.closest("a[href]");
    if (!a) return;
    var e = ext(a.getAttribute("href"));
    if (e !== null && !a.hasAttribute("download")) {
      ev.preventDefault();
      openExt(e);
    }
  }, true);

  window.fetch = function (input, init) {
    try {
      var raw = typeof input === "string" ? input : input && input.url ? input.url : String(input);
      var x = new URL(raw, document.URL);
      if (sameOrigin(x) && /^\/(api|\.netlify)\//.test(x.pathname)) {
        var o = init || {};
        var method = String(o.method || (input && input.method) || "GET").toUpperCase();
        var body = typeof o.body === "string" ? o.body : null;
        var headers = {};
        try {
          new Headers(o.headers || {}).forEach(function (v, k) {
            headers[k] = v;
          });
        } catch (e) {}
        return inv("fz_fetch", { url: FZ + x.pathname + x.search, method: method, body: body, headers: headers })
          .then(function (r) {
            var s = atob(r.body);
            var bytes = new Uint8Array(s.length);
            for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
            return new Response(bytes, { status: r.status, headers: r.headers });
          });
      }
    } catch (e) {}
    return fetch0.apply(this, arguments);
  };

  var RULES = [
    ".back,.hb-back,.hb-wa,#tg a.k{display:none!important}",
    "body{padding:0!important;background:#1C1C1E!important;background-image:none!important;display:block!important;min-height:100vh}",
    ".win{width:100%!important;max-width:none!important;min-height:100vh;border-radius:0!important;box-shadow:none!important}",
    ".tb .l{display:none!important}",
    ".win{display:flex!important;flex-direction:column}",
    ".win>.body{flex:1}",
    "#tg{background:#1C1C1E!important}",
    "#tg .tb{display:none!important}",
    "#tg .b{padding-top:24px!important}",
    ".hbl{cursor:pointer;display:inline-block;perspective:700px;line-height:0;vertical-align:middle}",
    ".hbl .flip{display:grid;place-items:center start;transform-style:preserve-3d}",
    ".hbl .face{grid-area:1/1;width:auto!important;max-width:none!important}",
    ".hbl .face.mark{justify-self:center;opacity:0}",
    ".hbl.hb-spin .flip{animation:hbspin .85s linear forwards}",
    ".hbl.hb-spin .word{animation:hbhideA .85s linear forwards}",
    ".hbl.hb-spin .mark{animation:hbshowA .85s linear forwards}",
    ".hbl.hb-unspin .flip{animation:hbspinBack .85s linear forwards}",
    ".hbl.hb-unspin .word{animation:hbshowB .85s linear forwards}",
    ".hbl.hb-unspin .mark{animation:hbhideB .85s linear forwards}",
    "@keyframes hbspin{from{transform:rotateY(0)}to{transform:rotateY(360deg)}}",
    "@keyframes hbspinBack{from{transform:rotateY(360deg)}to{transform:rotateY(0)}}",
    "@keyframes hbhideA{0%,24.9%{opacity:1}25%,100%{opacity:0}}",
    "@keyframes hbshowA{0%,24.9%{opacity:0}25%,100%{opacity:1}}",
    "@keyframes hbhideB{0%,74.9%{opacity:1}75%,100%{opacity:0}}",
    "@keyframes hbshowB{0%,74.9%{opacity:0}75%,100%{opacity:1}}"
  ];

  // Browser and Mac wording of the maker's pages, in this order: later patterns see the results of
  // earlier ones.
  var FIXES = [
    [/Version 1\.0(\.[01])?(?![.\d])/g, "Version 1.0.0"],
    [/(Version [0-9.]+) · (Web|Browser)\b/g, "$1 · Windows"],
    [/Webversion[.:]\s*/g, ""],
    [/ Die Mac-App [^.]*\./g, ""],
    [/in (diesem|deinem) Browser/g, "auf diesem PC"],
    [/ im Browser/g, " in der App"],
    [/ \(Internet oder Browser blockiert die Anfrage\)/g, " (bitte Internet prüfen)"],
    [/ und Chrome oder Safari nutzen/g, ""],
    [/\u00b7 Windows \u00b7 macOS/g, "\u00b7 Windows"],
    [/\u00b7 macOS \u00b7 Windows/g, "\u00b7 Windows"],
    [/^(\s*)(Web|Browser|macOS) \u00b7 (\d+\.\d+(\.\d+)?)(\s*)$/, "$1Windows \u00b7 1.0.0$5"],
    [/Browser-Version/g, "Windows-Version"],
    [/\s*[^.!?\n]*Mac-App[^.!?\n]*[.!?]/g, ""]
  ];

  function fix(n) {
    var w = document.createTreeWalker(n, NodeFilter.SHOW_TEXT);
    var t;
    while ((t = w.nextNode())) {
      // Script text is never shown, and a script has run before its text could be changed here; the
      // application page's own script alone is some 96 KB, which every walk of the body would search
      // thirteen times.
      if (t.parentNode && t.parentNode.localName === "script") continue;
      var s = t.nodeValue;
      var r = s;
      for (var i = 0; i < FIXES.length; i++) r = r.replace(FIXES[i][0], FIXES[i][1]);
      if (r !== s) t.nodeValue = r;
    }
  }

  // The mock window of the browser page: its red close dot leads to the dot group and, further up,
  // to the rounded frame.
  function chrome() {
    try {
      var dots = [];
      var all = document.body.getElementsByTagName("*");
      for (var i = 0; i < all.length; i++) {
        var el = all[i];
        if (el.closest("#tg")) continue;
        if (getComputedStyle(el).backgroundColor === "rgb(255, 95, 87)" && el.offsetWidth <= 16) dots.push(el);
      }
      dots.forEach(function (d) {
        var p = d.parentElement;
        if (p && p.children.length <= 4) p.style.setProperty("display", "none", "important");
        for (var n = d; n && n !== document.body; n = n.parentElement) {
          var cs = getComputedStyle(n);
          if ((parseFloat(cs.borderTopLeftRadius) > 0 || cs.boxShadow !== "none") && n.offsetWidth > 500) {
            n.style.setProperty("border-radius", "0", "important");
            n.style.setProperty("box-shadow", "none", "important");
            n.style.setProperty("max-width", "none", "important");
            n.style.setProperty("width", "100%", "important");
            n.style.setProperty("margin", "0", "important");
          }
        }
      });
      document.body.style.setProperty("padding", "0", "important");
      document.body.style.setProperty("margin", "0", "important");
    } catch (e) {}
  }

  // The header word mark becomes a logo that turns to the maker's mark and back.
  function logoSpin() {
    if (document.querySelector(".hbl")) return;
    var img = null;
    var box = null;
    var imgs = document.images;
    for (var i = 0; i < imgs.length; i++) {
      var im = imgs[i];
      if (im.closest("#tg,.hbl,.f,footer")) continue;
      var r = im.getBoundingClientRect();
      if (!(r.height > 0 && r.top < 140)) continue;
      var src = im.getAttribute("src") || "";
      if (src.indexOf("logo-word-white") >= 0 || (src.indexOf("data:image") === 0 && r.width > 3.5 * r.height)) {
        img = im;
        box = r;
        break;
      }
    }
    if (!img) return;
    var h = box.height || 14;
    var word = img.getAttribute("src") || "";
    var span = document.createElement("span");
    span.className = "hbl";
    var flip = document.createElement("span");
    flip.className = "flip";
    img.parentNode.insertBefore(span, img);
    span.appendChild(flip);
    flip.appendChild(img);
    img.classList.add("face", "word");
    img.style.height = h + "px";
    var mark = document.createElement("img");
    mark.alt = "";
    mark.className = "face mark";
    mark.style.height = 0.72 * h + "px";
    mark.src = word.indexOf("logo-word-white") >= 0 ? word.replace("logo-word-white", "logo-mark-white") : "/assets/logo-mark-white.png";
    flip.appendChild(mark);
    span.addEventListener("mouseenter", function () {
      span.classList.remove("hb-unspin");
      span.classList.add("hb-spin");
    });
    span.addEventListener("mouseleave", function () {
      if (!span.classList.contains("hb-spin")) return;
      span.classList.remove("hb-spin");
      void span.offsetWidth;
      span.classList.add("hb-unspin");
    });
  }

  function desktop() {
    var style = document.createElement("style");
    style.textContent = RULES.join("");
    document.head.appendChild(style);

    document.querySelectorAll(".chip.b").forEach(function (c) {
      if (c.textContent.indexOf("Webversion") >= 0) c.textContent = "Windows · 1.0.0";
    });

    fix(document.body);
    new MutationObserver(function (records) {
      records.forEach(function (m) {
        m.addedNodes.forEach(function (n) {
          if (n.nodeType === 1) fix(n);
          else if (n.nodeType === 3 && n.parentNode) fix(n.parentNode);
        });
      });
    }).observe(document.body, { childList: true, subtree: true });

    chrome();
    setTimeout(chrome, 600);

    document.addEventListener("click", function (ev) {
      var t = ev.target;
      if (!t || typeof t.closest !== "function" || !t.closest(".hbl")) return;
      ev.preventDefault();
      ev.stopPropagation();
      openExt(SITE);
    }, true);

    document.addEventListener("play", function (ev) {
      var t = ev.target;
      if (!t || (t.tagName !== "AUDIO" && t.tagName !== "VIDEO")) return;
      document.querySelectorAll("audio,video").forEach(function (m) {
        if (m !== t && !m.paused) m.pause();
      });
    }, true);

    logoSpin();
    setTimeout(logoSpin, 800);
    setTimeout(logoSpin, 2500);
    document.addEventListener("click", function () {
      setTimeout(logoSpin, 300);
    });
  }

  function start() {
    if (!window.__quarnCanvasApp) desktop();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();
