/* The portal's alert box. new SexyAlertBox() gives the object the pages call Sexy:
     Sexy.alert(html [, options])     a message with an OK button
     Sexy.info(html [, options])      the same, styled as information
     Sexy.error(html [, options])     the same, styled as an error
     Sexy.confirm(html [, options])   OK and Cancel; options.onComplete(true|false)
     Sexy.prompt(html, value [, options])  a text box; options.onComplete(text|false)
   options: onComplete, textBoxBtnOk, textBoxBtnCancel. The html is the page's own text
   (every data value in it is escaped by the program that wrote the page). Boxes asked
   for while one is open wait their turn. */
function SexyAlertBox() {
  var queue = [], open = false;

  function el(tag, cls) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    return e;
  }

  function show(kind, html, value, options) {
    options = options || {};
    if (open) { queue.push([kind, html, value, options]); return; }
    open = true;
    var overlay = el('div'); overlay.id = 'sexy-overlay';
    var box = el('div', 'sexy-' + kind); box.id = 'sexy-box';
    var body = el('div', 'sexy-body'); body.innerHTML = html;
    box.appendChild(body);
    var input = null;
    if (kind === 'prompt') {
      input = el('input', 'sexy-input'); input.type = 'text'; input.value = value || '';
      body.appendChild(input);
    }
    var buttons = el('div', 'sexy-buttons');
    function close(result) {
      document.body.removeChild(overlay);
      document.body.removeChild(box);
      open = false;
      if (options.onComplete) options.onComplete(result);
      if (queue.length) show.apply(null, queue.shift());
    }
    var ok = el('button'); ok.type = 'button'; ok.innerHTML = options.textBoxBtnOk || 'OK';
    ok.onclick = function () { close(input ? input.value : true); };
    buttons.appendChild(ok);
    if (kind === 'confirm' || kind === 'prompt') {
      var cancel = el('button'); cancel.type = 'button'; cancel.innerHTML = options.textBoxBtnCancel || 'Cancel';
      cancel.onclick = function () { close(false); };
      buttons.appendChild(cancel);
    }
    box.appendChild(buttons);
    document.body.appendChild(overlay);
    document.body.appendChild(box);
    (input || ok).focus();
  }

  this.alert = function (html, options) { show('alert', html, null, options); };
  this.info = function (html, options) { show('info', html, null, options); };
  this.error = function (html, options) { show('error', html, null, options); };
  this.confirm = function (html, options) { show('confirm', html, null, options); };
  this.prompt = function (html, value, options) { show('prompt', html, value, options); };
}
