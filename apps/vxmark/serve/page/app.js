// The operator page: a thin view of the station. Every button sends one
// command line of the station's protocol over the WebSocket; what the page
// shows comes from the station's replies, events and status lines.
'use strict';

const view = {};
let socket = null;
let nextId = 1;
const pending = new Map();     // command id -> function(reply line)
let failedConnects = 0;
let fieldKey = null;           // document and next contents of the field picture shown
let fieldVersion = 0;
const recentLimit = 50;

function $(id) { return document.getElementById(id); }

// "OK key=value key="quoted value"" -> {key: value}; values in quotes may hold \" and \\.
function parseFields(line) {
  const fields = {};
  const re = /([A-Za-z_][\w.-]*)=("((?:[^"\\]|\\.)*)"|\S*)/g;
  let m;
  while ((m = re.exec(line)) !== null)
    fields[m[1]] = m[3] !== undefined ? m[3].replace(/\\(.)/g, '$1') : m[2];
  return fields;
}

// "ERR 13 text" -> {code: 13, text: "text"}; null for an OK line.
function parseError(line) {
  const m = /^(?:EVT )?ERR(?:OR)? (\d+) ?(.*)$/.exec(line);
  return m ? {code: Number(m[1]), text: m[2]} : null;
}

// Codes 502 to 530 are the print module's refusals: print error = code - 500.
function describeCode(code) {
  return code > 500 && code <= 530 ? 'print error ' + (code - 500) + ', station code ' + code : 'code ' + code;
}

function showBanner(error) {
  $('banner-text').textContent = 'Error (' + describeCode(error.code) + '): ' + error.text;
  $('banner').dataset.code = String(error.code);
  $('banner').hidden = false;
}

function stateClass(state) {
  if (/error/i.test(state)) return 'error';
  if (/trigger|wait/i.test(state)) return 'waiting';
  if (/mark|print|busy|run/i.test(state)) return 'marking';
  if (/ready|idle/i.test(state)) return 'ready';
  return '';
}

// The station's state words as the operator reads them.
const stateText = {waiting: 'waiting for trigger'};

function setBadge(el, text, cls) {
  el.textContent = text;
  el.className = 'badge' + (cls ? ' ' + cls : '');
}

// "OK STATUS state=ready done=3 total=10 laser=1 rate=12.0 error=0 job=0
// document="..." next="SN 0004 | ..." errortext="...""
function showStatus(message) {
  if (!/^OK STATUS/.test(message.line)) return;
  const s = parseFields(message.line);
  const state = s.state || '?';
  setBadge($('state'), stateText[state] || state, stateClass(state));
  const laser = s.laser === '1';
  setBadge($('laser'), laser ? 'laser ready' : 'laser not ready', laser ? 'ready' : 'off');
  $('document').textContent = s.document ? s.document.replace(/^.*\//, '') : '-';
  $('count').textContent = (s.done || '0') + ' / ' + (s.total === '0' ? 'until stopped' : (s.total || '-'));
  $('rate').textContent = s.rate || '0';
  showNext(s.next || '');
  // The station draws the picture between runs only.
  const key = (s.document || '') + '\n' + (s.next || '');
  if (key !== fieldKey && state !== 'marking') {
    fieldKey = key;
    $('field').src = '/field.png?v=' + (++fieldVersion);
  }
  if (state === 'marking')
    $('field-note').textContent = 'The picture shows the part before the run; the next part\'s contents are beside it.';
  else if ($('field-note').textContent.indexOf('before the run') >= 0)
    $('field-note').textContent = '';
}

// The next part's contents, " | " between entities: one row each.
function showNext(next) {
  const dl = $('next');
  dl.textContent = '';
  const parts = next === '' ? [] : next.split(' | ');
  parts.forEach(function (part, i) {
    const dt = document.createElement('dt');
    const dd = document.createElement('dd');
    dt.textContent = String(i + 1);
    dd.textContent = part;
    dd.className = 'next-value';
    dl.appendChild(dt);
    dl.appendChild(dd);
  });
  dl.dataset.contents = next;
}

function addMark(mark, atTop) {
  const tr = document.createElement('tr');
  // Marks read from the history at the station's start have no run number.
  [new Date(mark.time).toLocaleTimeString(), mark.number || '', mark.contents, mark.station].forEach(function (v) {
    const td = document.createElement('td');
    td.textContent = v;
    tr.appendChild(td);
  });
  const body = $('marks');
  if (atTop) body.insertBefore(tr, body.firstChild); else body.appendChild(tr);
  while (body.rows.length > recentLimit) body.deleteRow(body.rows.length - 1);
}

function received(event) {
  const message = JSON.parse(event.data);
  switch (message.type) {
  case 'hello':
    $('station').textContent = 'vxmark station ' + message.station;
    $('marks').textContent = '';
    message.marks.slice().reverse().forEach(function (m) { addMark(m, false); });
    break;
  case 'status':
    showStatus(message);
    break;
  case 'event':
    if (message.mark) addMark(message.mark, true);
    if (/^EVT ERROR /.test(message.line)) showBanner(parseError(message.line.slice(4)));
    break;
  case 'reply': {
    const done = pending.get(message.id);
    pending.delete(message.id);
    const error = parseError(message.line);
    if (error && message.command.split(' ')[0].toUpperCase() !== 'FIND') showBanner(error);
    if (done) done(message.line);
    break;
  }
  case 'logout':
    location.reload();
    break;
  }
}

function command(line, done) {
  if (!socket || socket.readyState !== WebSocket.OPEN) {
    $('reply').textContent = 'Not connected to the station.';
    return;
  }
  const id = nextId++;
  if (!done) $('reply').textContent = line + ' ...';
  pending.set(id, done || function (reply) { $('reply').textContent = reply; });
  socket.send(JSON.stringify({id: id, command: line}));
}

// Text for a command line: one line, as typed.
function oneLine(text) { return text.replace(/[\r\n]+/g, ' ').trim(); }

function connect() {
  const ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
  let opened = false;
  ws.onopen = function () {
    opened = true;
    failedConnects = 0;
    setBadge($('link'), 'online', 'ready');
  };
  ws.onmessage = received;
  ws.onclose = function () {
    socket = null;
    setBadge($('link'), 'offline', 'off');
    pending.clear();
    if (!opened)
      ++failedConnects;
    // The station restarts: try again after a short, growing pause. A
    // socket refused while the station answers means the login is over.
    setTimeout(function () {
      if (failedConnects < 3) {
        connect();
        return;
      }
      fetch('/app.js', {cache: 'no-store'}).then(function (r) {
        if (r.status === 401) location.reload(); else connect();
      }, connect);
    }, Math.min(3000, 300 * (failedConnects + 1)));
  };
  socket = ws;
}

function setup() {
  $('start').addEventListener('click', function () {
    const count = $('start-count').value.trim();
    command(count ? 'START ' + count : 'START');
  });
  $('stop').addEventListener('click', function () { command('STOP'); });
  $('test').addEventListener('click', function () { command('TEST'); });
  $('set').addEventListener('click', function () {
    const entity = oneLine($('entity').value);
    if (!entity || /\s/.test(entity)) {
      $('reply').textContent = 'Name the entity (one word or its id).';
      return;
    }
    command('SET ' + entity + ' ' + oneLine($('text').value));
  });
  $('find').addEventListener('click', function () {
    const text = oneLine($('find-text').value);
    if (!text) return;
    $('find-result').textContent = '...';
    command('FIND ' + text, function (reply) { $('find-result').textContent = reply; });
  });
  // Acknowledged at the station too: its error state ends for every page and the line.
  $('banner-ack').addEventListener('click', function () {
    $('banner').hidden = true;
    command('ACK', function () {});
  });
  $('field').addEventListener('error', function () { $('field-note').textContent = 'No picture of the field.'; });
  $('field').addEventListener('load', function () { $('field-note').textContent = ''; });
  connect();
}

document.addEventListener('DOMContentLoaded', setup);
