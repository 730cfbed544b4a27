// Runs the script of an exported tree page against the page's elements:
// node tree_page_hover.js <page> <identifier>. Points at the tree item of the
// identifier (its onMouseOver), prints the elements then yellow, leaves it
// (its onMouseOut) and prints the yellow ones again.
'use strict';
const fs = require('fs');
const html = fs.readFileSync(process.argv[2], 'utf8');
const id = process.argv[3];
const script = html.match(/<SCRIPT TYPE="text\/javascript"><!--\r\n([\s\S]*?)--><\/SCRIPT>/);
if (!script) throw new Error('no highlighting script');
const elements = {};
for (const m of html.matchAll(/ ID="([^"]+)"/g)) {
  if (elements[m[1]]) throw new Error('identifier twice: ' + m[1]);
  elements[m[1]] = {style: {background: 'white'}};
}
const document = {getElementById: (name) => elements[name] || null};
const item = html.match(new RegExp('<SPAN ID="tree' + id + '" onMouseOver="([^"]*)" onMouseOut="([^"]*)">'));
if (!item) throw new Error('no tree item ' + id);
const run = new Function('document', script[1] + '\n' + item[1] + ';');
const leave = new Function('document', script[1] + '\n' + item[2] + ';');
const yellow = () => Object.keys(elements).filter((k) => elements[k].style.background === '#FFFF00').join(' ');
run(document);
console.log('over: ' + yellow());
leave(document);
console.log('out: ' + yellow());
