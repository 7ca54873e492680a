// Scripts for the page probe (e2e/lib/page-probe.mjs) that look at the boxes the page really lays
// out in WebKitGTK: what runs out of its card or out of the window sideways, and what is cut off
// inside a box that clips.

// Boxes that hold content the way a card does: nothing inside may leave them sideways.
export const HOLDERS = '.card, .dlg, .day, .idea, .th, .exr, .wol, .wkmini > *';

// Where the look asks for cutting: the day names of the plan summary's mini week end in an ellipsis.
export const MAY_CLIP = '.wkmini b';

// Function body for probe.run(): lists every element and every piece of text inside `root` (a
// selector) whose box leaves its holder or the window horizontally, and every box that clips
// content it cannot show (scrollWidth beyond clientWidth with overflow other than visible), as
// short readable lines. An empty list means the layout holds.
export function overflowScript(root = 'body') {
  return `
const HOLDERS = ${JSON.stringify(HOLDERS)};
const MAY_CLIP = ${JSON.stringify(MAY_CLIP)};
const SLACK = 0.5;
const vw = document.documentElement.clientWidth;
const out = [];
const label = (el) => {
  const cls = typeof el.className === 'string' && el.className ? '.' + el.className.trim().split(/\\s+/).join('.') : '';
  const text = (el.textContent || '').replace(/\\s+/g, ' ').trim().slice(0, 40);
  return el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + cls + (text ? ' "' + text + '"' : '');
};
const visible = (el) => {
  for (let e = el; e; e = e.parentElement) {
    const cs = getComputedStyle(e);
    if (cs.display === 'none' || cs.visibility === 'hidden') return false;
  }
  return true;
};
const holderOf = (el) => (el.parentElement ? el.parentElement.closest(HOLDERS) : null);
const check = (what, r, holder) => {
  if (r.width === 0 && r.height === 0) return;
  if (r.left < -SLACK || r.right > vw + SLACK) {
    out.push(what + ' leaves the window: ' + Math.round(r.left) + '..' + Math.round(r.right) + ' of ' + vw);
    return;
  }
  if (!holder) return;
  // The holder's content box: its padding is the card's margin, not room for content.
  const b = holder.getBoundingClientRect();
  const hs = getComputedStyle(holder);
  const left = b.left + parseFloat(hs.borderLeftWidth) + parseFloat(hs.paddingLeft);
  const right = b.right - parseFloat(hs.borderRightWidth) - parseFloat(hs.paddingRight);
  if (r.left < left - SLACK || r.right > right + SLACK) {
    out.push(what + ' leaves ' + label(holder).slice(0, 60) + ': ' + Math.round(r.left) + '..' + Math.round(r.right) +
      ' outside ' + Math.round(left) + '..' + Math.round(right));
  }
};
for (const scope of document.querySelectorAll(${JSON.stringify(root)})) {
  if (!visible(scope)) continue;
  for (const el of [scope, ...scope.querySelectorAll('*')]) {
    if (el.closest('svg') && el.tagName.toLowerCase() !== 'svg') continue;
    if (!visible(el)) continue;
    const r = el.getBoundingClientRect();
    check(label(el), r, el.matches(HOLDERS) ? holderOf(el) : el.closest(HOLDERS));
    const cs = getComputedStyle(el);
    if (cs.overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 1 && !el.matches(MAY_CLIP)) {
      out.push(label(el) + ' cuts off its content: ' + el.scrollWidth + ' > ' + el.clientWidth);
    }
    if (el.tagName === 'SELECT' && el.selectedIndex >= 0) {
      // A select shows its chosen text in its own box; the text must fit beside the arrow.
      const m = document.createElement('span');
      m.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font:' + cs.font;
      m.textContent = el.options[el.selectedIndex].text;
      document.body.appendChild(m);
      const need = m.getBoundingClientRect().width + parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight);
      m.remove();
      if (need > el.clientWidth + 1) out.push(label(el) + ' cuts off its text: ' + Math.ceil(need) + ' > ' + el.clientWidth);
    }
  }
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!n.data.trim() || !el || el.closest('svg, select, option') || !visible(el) || el.closest(MAY_CLIP)) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const r of range.getClientRects()) check('text "' + n.data.trim().slice(0, 40) + '" in ' + label(el).slice(0, 50), r, el.closest(HOLDERS));
  }
}
return [...new Set(out)];
`;
}

// Function body: the same check, with long words allowed to break only where a hyphen may stand.
// A word that the hyphenation dictionary cannot break then sticks out of its box.
export function hyphenationScript(root = 'body') {
  return `
const s = document.createElement('style');
s.textContent = '* { overflow-wrap: normal !important; word-break: normal !important; }';
document.head.appendChild(s);
try {
  return (() => { ${overflowScript(root)} })();
} finally {
  s.remove();
}
`;
}
