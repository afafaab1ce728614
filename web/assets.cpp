/*
 * Holds the page script and the style sheet as raw string literals. The script reads data-page
 * from the body and, on the now and calls pages, listens to /api/events. A "now" event carries the
 * state of all lines, from which renderNow rebuilds its section whole; a "call" event carries one
 * call, which addCall puts on top of the table unless a row with that id is there, then trims the
 * table to 10 or 50 rows. The keys it reads are those written in web/api.cpp. Without EventSource
 * the page stays as it was served.
 */
#include "web/assets.h"

namespace tv::web {

// Text from the store is set with textContent only: never as HTML.
const char* const kAppScript = R"js('use strict';
(function () {
  var page = document.body.getAttribute('data-page');

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function showTime(time) {
    return time ? String(time).replace('T', ' ') : '';
  }

  function lineBlock(line) {
    var block = el('div', 'line');
    block.setAttribute('data-line', line.line);
    block.setAttribute('data-state', line.page_state || 'unknown');
    block.appendChild(el('h2', '', line.line));
    var state;
    if (line.monitoring) {
      state = 'Monitoring' + (line.since ? ' since ' + showTime(line.since) : '');
    } else if (line.state === 'stopped') {
      state = 'Stopped' + (line.exit_code !== null && line.exit_code !== undefined ? ' (exit code ' + line.exit_code + ')' : '') +
        (line.updated ? ' at ' + showTime(line.updated) : '');
    } else if (line.updated) {
      state = 'No word from TELVIG since ' + showTime(line.updated);
    } else {
      state = 'Not known whether TELVIG is monitoring (its history does not say)';
    }
    block.appendChild(el('p', 'state', state));
    if (line.forwarding) block.appendChild(el('p', 'forwarding', 'Forwarding ' + line.forwarding));
    if (line.answer_beep_hangup) {
      block.appendChild(el('p', 'answer-beep-hangup', 'Answer-beep-hangup today ' + line.answer_beep_hangup));
    }
    if (line.ringing) {
      var r = line.ringing;
      var caller = !r.number && !r.name ? 'no caller ID yet' : r.number + (r.name ? ' ' + r.name : '');
      var ringing = el('div', 'ringing', 'Ringing now: ');
      ringing.appendChild(el('span', 'caller', caller));
      ringing.appendChild(document.createTextNode(' '));
      ringing.appendChild(el('span', 'since', 'since ' + showTime(r.since)));
      block.appendChild(ringing);
    }
    return block;
  }

  function renderNow(data) {
    var section = document.getElementById('now');
    if (!section || !data || !data.lines) return;
    while (section.firstChild) section.removeChild(section.firstChild);
    data.lines.forEach(function (line) { section.appendChild(lineBlock(line)); });
    if (data.lines.length === 0) section.appendChild(el('p', 'empty', 'No line in the history yet.'));
  }

  function callRow(call) {
    var row = el('tr', 'call');
    row.setAttribute('data-id', call.id);
    row.setAttribute('data-pattern', call.pattern);
    row.setAttribute('data-number', call.number);
    row.setAttribute('data-taken', call.taken);
    row.appendChild(el('td', 'time', showTime(call.time)));
    row.appendChild(el('td', 'pattern', call.pattern));
    row.appendChild(el('td', 'bursts', call.bursts));
    row.appendChild(el('td', 'rings', call.rings));
    row.appendChild(el('td', 'machine', call.answering_machine ? 'yes' : ''));
    row.appendChild(el('td', 'taken', call.taken));
    var number = el('td', 'number');
    if (call.number) {
      var link = el('a', 'number', call.number);
      link.href = '/calls?number=' + encodeURIComponent(call.number);
      number.appendChild(link);
    }
    row.appendChild(number);
    row.appendChild(el('td', 'name', call.name));
    row.appendChild(el('td', 'line', call.line));
    return row;
  }

  // A new call goes on top of the newest calls shown: the Now page's, or
  // the first page of all calls (not a filtered or older page).
  function addCall(call) {
    var table = null, keep = 0;
    if (page === 'now') {
      table = document.getElementById('latest');
      keep = 10;
    } else if (page === 'calls' && window.location.search === '') {
      table = document.getElementById('calls');
      keep = 50;
    }
    if (!table) return;
    var body = table.tBodies[0];
    if (body.querySelector('tr.call[data-id="' + Number(call.id) + '"]')) return;
    body.insertBefore(callRow(call), body.firstChild);
    while (body.rows.length > keep) body.deleteRow(body.rows.length - 1);
    var empty = document.querySelector('main p.empty');
    if (empty && page === 'calls') empty.parentNode.removeChild(empty);
  }

  if ((page === 'now' || page === 'calls') && window.EventSource) {
    var live = document.getElementById('live');
    var source = new EventSource('/api/events');
    source.addEventListener('now', function (event) {
      if (page === 'now') renderNow(JSON.parse(event.data));
    });
    source.addEventListener('call', function (event) { addCall(JSON.parse(event.data)); });
    source.onopen = function () { if (live) live.textContent = 'Live: the page follows the history as TELVIG writes it.'; };
    source.onerror = function () { if (live) live.textContent = 'Live updates lost; trying again.'; };
  }

})();
)js";

// Several selectors depend on what the script builds. Line blocks are styled as div.line, not
// .line, because callRow also gives its line cell the class "line", and that cell must not get the
// block's border and flex size. The data-state values monitoring and stopped come from PageState;
// with any other value, such as unknown, the left border keeps the muted colour. A row whose
// data-taken is blocked gets red text. The p- classes set fill for SVG shapes and background for
// HTML elements, so one class colours both a chart part and its legend swatch; the two values have
// to change together.
const char* const kAppStyle = R"css(:root {
  --ink: #1d2329; --muted: #5c6670; --line: #d5dbe1; --back: #f7f8fa; --accent: #2a5d8f;
  --bad: #a02a2a; --good: #2a7a3a;
}
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: var(--ink); background: var(--back); }
header { display: flex; align-items: baseline; gap: 2em; padding: 0.6em 1.5em; background: #fff; border-bottom: 1px solid var(--line); }
.brand { font-weight: 700; letter-spacing: 0.03em; }
nav a { margin-right: 1.2em; color: var(--accent); text-decoration: none; }
nav a[aria-current="page"] { font-weight: 700; border-bottom: 2px solid var(--accent); }
main { max-width: 72em; margin: 0 auto; padding: 1em 1.5em 3em; }
h1 { font-size: 1.5em; margin: 0.3em 0 0.8em; }
h2 { font-size: 1.15em; margin: 1.4em 0 0.5em; }
a { color: var(--accent); }
code { background: #eef1f4; padding: 0 0.25em; border-radius: 3px; }
.notice { padding: 0.6em 0.9em; background: #fff8e0; border: 1px solid #e8d48a; border-radius: 4px; }
.error { padding: 0.6em 0.9em; background: #fdecec; border: 1px solid #e5a4a4; border-radius: 4px; color: var(--bad); }
.done { padding: 0.6em 0.9em; background: #eaf6ec; border: 1px solid #a8d5b1; border-radius: 4px; color: var(--good); }
.empty, .help, .range, .live, .file { color: var(--muted); }
#now { display: flex; flex-wrap: wrap; gap: 1em; }
div.line { flex: 1 1 18em; background: #fff; border: 1px solid var(--line); border-left: 6px solid var(--muted); border-radius: 4px; padding: 0.6em 1em; }
div.line[data-state="monitoring"] { border-left-color: var(--good); }
div.line[data-state="stopped"] { border-left-color: var(--bad); }
div.line h2 { margin: 0 0 0.3em; }
div.line p { margin: 0.2em 0; }
.ringing { margin-top: 0.5em; padding: 0.5em 0.7em; background: #fff3d6; border: 1px solid #e0b44c; border-radius: 4px; font-weight: 600; }
.ringing .since { font-weight: 400; color: var(--muted); }
table { border-collapse: collapse; width: 100%; background: #fff; border: 1px solid var(--line); }
th, td { text-align: left; padding: 0.3em 0.6em; border-bottom: 1px solid var(--line); vertical-align: top; }
th { background: #eef1f4; font-weight: 600; }
tr.call[data-taken="blocked"] td { color: var(--bad); }
td.bursts, td.rings { text-align: right; }
form { margin: 0.6em 0 1em; }
form label { margin-right: 0.6em; white-space: nowrap; }
input, select, button { font: inherit; padding: 0.2em 0.4em; }
button { background: var(--accent); color: #fff; border: 1px solid var(--accent); border-radius: 3px; cursor: pointer; }
button.remove { background: #fff; color: var(--bad); border-color: var(--bad); }
td.edit form { display: inline; margin: 0 0.5em 0 0; }
td.edit details { display: inline-block; }
.panel { background: #fff; border: 1px solid var(--line); border-radius: 4px; padding: 0.4em 1em; margin-bottom: 1em; }
.older { margin-top: 1em; }
svg { display: block; width: 100%; max-width: 750px; height: auto; background: #fff; border: 1px solid var(--line); }
svg .axis { stroke: var(--muted); stroke-width: 1; }
svg text { font-size: 11px; fill: var(--muted); }
svg .bar { fill: var(--accent); }
.p-LL { fill: #2a5d8f; background: #2a5d8f; }
.p-SS { fill: #d0892b; background: #d0892b; }
.p-SL { fill: #3f9150; background: #3f9150; }
.p-other { fill: #9aa3ab; background: #9aa3ab; }
svg .rest { fill: #e6eaee; }
svg .machine { fill: #8a4fa3; }
.legend { list-style: none; padding: 0; display: flex; gap: 1.2em; color: var(--muted); }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.35em; vertical-align: -0.1em; border-radius: 2px; }
)css";

}  // namespace tv::web
