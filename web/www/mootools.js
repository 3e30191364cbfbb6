/* The portal's small page helper: window.addEvent(name, fn) runs fn on that event of the
   window; 'domready' runs it once the page's elements exist. Pages written for the
   alert box call nothing else of it. */
(function () {
  var ready = [], done = false;
  function fire() {
    if (done) return;
    done = true;
    for (var i = 0; i < ready.length; i++) ready[i]();
    ready = [];
  }
  if (document.addEventListener) {
    document.addEventListener('DOMContentLoaded', fire, false);
    window.addEventListener('load', fire, false);
  } else {
    window.attachEvent('onload', fire);
  }
  window.addEvent = function (name, fn) {
    if (name === 'domready') {
      if (done) fn(); else ready.push(fn);
    } else if (window.addEventListener) {
      window.addEventListener(name, fn, false);
    } else {
      window.attachEvent('on' + name, fn);
    }
    return window;
  };
})();
