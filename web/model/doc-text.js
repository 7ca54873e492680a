// The stored text of a state document: always exactly the text JSON.stringify gives for it, but
// built from remembered texts of the diary days, so that a change of one day does not turn three
// years of days into text again.
//
// A day's text stays valid as long as nothing reachable from its record changes. Day records and
// their lists change only through setDay, which calls dayChanged with the record it stores; that
// record holds the very lists the caller changed (dayData hands out the stored record's lists), so
// forgetting every remembered record that holds one of those lists forgets every text that could
// be out of date, also when two days share a list. Food and activity entries are never changed in
// place; they are added and removed. Every other member of the document is small and is turned
// into text afresh on each call.

const dayTexts = new WeakMap(); // day record → { key, text } with text `"key":{…}`
const holders = new WeakMap(); // a day's items, acts or sets → the records whose text shows it

function lists(rec) {
  const out = [];
  for (const x of [rec.items, rec.acts, rec.sets]) if (x !== null && typeof x === 'object') out.push(x);
  return out;
}

export function dayChanged(rec) {
  if (rec === null || typeof rec !== 'object') return;
  dayTexts.delete(rec);
  for (const list of lists(rec)) {
    for (const r of holders.get(list) || []) dayTexts.delete(r);
    holders.delete(list);
  }
}

// JSON.stringify hands a value's toJSON the member name; a text made apart from its parent would
// call it with "" instead. Such a value (never in a document this page wrote) takes the slow way.
const hasToJSON = (x) => x != null && typeof x.toJSON === 'function';

function plainObject(x) {
  if (x === null || typeof x !== 'object' || Array.isArray(x) || hasToJSON(x)) return false;
  const proto = Object.getPrototypeOf(x);
  return proto === Object.prototype || proto === null;
}

// `"key":text` of one day, or undefined when JSON.stringify leaves the member out.
function dayPart(key, rec) {
  if (rec === null || typeof rec !== 'object') {
    const text = JSON.stringify(rec);
    return text === undefined ? undefined : JSON.stringify(key) + ':' + text;
  }
  const known = dayTexts.get(rec);
  if (known && known.key === key) return known.text;
  const text = JSON.stringify(key) + ':' + JSON.stringify(rec);
  dayTexts.set(rec, { key, text });
  for (const list of lists(rec)) {
    let h = holders.get(list);
    if (!h) holders.set(list, (h = new Set()));
    h.add(rec);
  }
  return text;
}

// Appends the diary's text to `out`; false when one of its days needs JSON.stringify of the whole
// document.
function addDiary(diary, out) {
  out.push('{');
  let first = true;
  for (const key of Object.keys(diary)) {
    const rec = diary[key];
    if (hasToJSON(rec)) return false;
    const part = dayPart(key, rec);
    if (part === undefined) continue;
    if (!first) out.push(',');
    out.push(part);
    first = false;
  }
  out.push('}');
  return true;
}

// The pieces are joined once at the end: the result is one flat text, copied once, whatever
// storage does with it next.
export function docText(doc) {
  if (!plainObject(doc)) return JSON.stringify(doc);
  const out = ['{'];
  for (const key of Object.keys(doc)) {
    const v = doc[key];
    if (hasToJSON(v)) return JSON.stringify(doc);
    const name = (out.length > 1 ? ',' : '') + JSON.stringify(key) + ':';
    if (key === 'diary' && plainObject(v)) {
      out.push(name);
      if (!addDiary(v, out)) return JSON.stringify(doc);
    } else {
      const text = JSON.stringify(v);
      if (text !== undefined) out.push(name + text);
    }
  }
  out.push('}');
  return out.join('');
}
