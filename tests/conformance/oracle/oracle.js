// Differential-test oracle: the JavaScript engine of node (see README.md).
'use strict';
const fs = require('fs');
const hexOf = (text) => Buffer.from(text, 'utf8').toString('hex');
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
