// Differential-test oracle: the JavaScript engine of node (see README.md).
'use strict';
const fs = require('fs');
// UTF-8, with a lone surrogate as its own three bytes (as Python's surrogatepass).
const hexOf = (text) => {
  let h = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    const d = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (c >= 0xd800 && c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff) {
      h += Buffer.from(text.slice(i, i + 2), 'utf8').toString('hex');
      ++i;
    } else if (c >= 0xd800 && c <= 0xdfff) {
      h += [0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f)].map((b) => b.toString(16)).join('');
    } else {
      h += Buffer.from(text[i], 'utf8').toString('hex');
    }
  }
  return h;
};
const out = [];
for (const line of fs.readFileSync(process.argv[2], 'ascii').split('\n')) {
  if (line === '') continue;
  let [r, s = '', t = '', split = ''] = line.split('\t').map((h) => Buffer.from(h, 'hex').toString('utf8'));
  // A leading (?i), which JavaScript does not write, asks for the i flag.
  const caseless = r.startsWith('(?i)');
  const flags = caseless ? 'i' : '';
  if (caseless) r = r.slice(4);
  let re;
  try {
    re = new RegExp(r, 'd' + flags);
  } catch (e) {
    out.push('E');
    continue;
  }
  const m = re.exec(s);
  let answer;
  if (!m) {
    answer = 'N';
  } else {
    const spans = ['M'];
    for (const span of m.indices) spans.push(...(span ? span : [-1, -1]));
    answer = spans.join(' ');
  }
  if (t !== '') answer += '\tR' + hexOf(s.replace(new RegExp(r, 'g' + flags), t));
  if (split !== '') {
    const items = s.split(new RegExp(r, flags)).map((x) => (x === undefined ? '' : x));
    answer += '\tS' + items.length + ':' + items.map(hexOf).join(',');
  }
  out.push(answer);
}
process.stdout.write(out.map((l) => l + '\n').join(''));
