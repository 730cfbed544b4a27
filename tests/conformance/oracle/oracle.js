// Differential-test oracle: the JavaScript engine of node (see README.md).
'use strict';
const fs = require('fs');
const out = [];
for (const line of fs.readFileSync(process.argv[2], 'ascii').split('\n')) {
  if (line === '') continue;
  const [rh, sh = ''] = line.split('\t');
  const r = Buffer.from(rh, 'hex').toString('utf8');
  const s = Buffer.from(sh, 'hex').toString('utf8');
  let re;
  try {
    re = new RegExp(r, 'd');
  } catch (e) {
    out.push('E');
    continue;
  }
  const m = re.exec(s);
  if (!m) {
    out.push('N');
    continue;
  }
  const spans = ['M'];
  for (const span of m.indices) spans.push(...(span ? span : [-1, -1]));
  out.push(spans.join(' '));
}
process.stdout.write(out.map((l) => l + '\n').join(''));
