(function (bridge) {
  var SCHEMES = { "http:": 1, "https:": 1, "mailto:": 1, "tel:": 1 };
  // Bubbling phase on the window: the page's own handlers (and any script that takes a link over in
  // the capture phase) have had their say and may have prevented the default already.
  window.addEventListener("click", function (ev) {
    if (ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.altKey) return;
    var path = typeof ev.composedPath === "function" ? ev.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) {
        a = path[i];
        break;
      }
    }
    if (!a || !a.href) return;
    if (a.target !== "_blank" && !ev.ctrlKey && !ev.shiftKey) return;
    var scheme;
    try {
      scheme = new URL(a.href).protocol;
    } catch (e) {
      return;
    }
    if (!SCHEMES[scheme]) return;
    ev.preventDefault();
    try {
      Promise.resolve(window[bridge].invoke("plugin:opener|open_url", { url: a.href })).catch(function () {});
    } catch (e) {}
  });
})
