// The alert box the pages include (web/www/mootools.js, sexyalertbox.packed.js) run in
// Node.js against a small stand-in of the browser's document, started the way the
// pages start it (SPECIAL_ALERT's script): the five calls, their buttons and results,
// and boxes asked for while one is open waiting their turn.
#include <gtest/gtest.h>

#include <string>

#include "common/pages.h"
#include "framework/files.h"
#include "tests/harness/cgi_harness.h"

namespace {

// The code of every inline <SCRIPT> block of `html` (the blocks with a src are skipped).
std::string inline_scripts(const std::string& html) {
  // A block without a closing tag still ends the loop: end is npos, substr takes the rest of the
  // text, and the next find from npos finds nothing. Text with no block gives an empty string.
  std::string code;
  for (size_t pos = 0; (pos = html.find("<SCRIPT", pos)) != std::string::npos;) {
    size_t start = html.find('>', pos) + 1;
    size_t end = html.find("</SCRIPT>", start);
    // Only the opening tag, from pos up to start, is searched for src=, so a script whose own code
    // holds that text is still taken.
    if (html.substr(pos, start - pos).find("src=") == std::string::npos)
      code += html.substr(start, end - start) + "\n";
    pos = end;
  }
  return code;
}

// Document and window put their handlers in the one listeners table, so fire reaches a handler
// whichever of the two it was registered on. Sexy is declared without a value, which lets the
// checks see that nothing is made before the page is ready. box relies on the id sexy-box and
// buttons on the box's second child holding the buttons; the first child holds the text or the
// input.
const char* const kDocument = R"JS(
function Node(tag) { this.tagName = tag; this.children = []; this.className = ''; this.innerHTML = ''; }
Node.prototype.appendChild = function (c) { this.children.push(c); c.parent = this; return c; };
Node.prototype.removeChild = function (c) { this.children.splice(this.children.indexOf(c), 1); c.parent = null; return c; };
Node.prototype.focus = function () { document.focused = this; };
var listeners = {};
var document = {
  body: new Node('body'),
  createElement: function (tag) { return new Node(tag); },
  addEventListener: function (name, fn) { (listeners[name] = listeners[name] || []).push(fn); }
};
var window = { addEventListener: function (name, fn) { (listeners[name] = listeners[name] || []).push(fn); } };
function fire(name) { (listeners[name] || []).forEach(function (fn) { fn(); }); }
var Sexy;
var failures = 0;
function same(got, want, what) {
  if (got !== want) { failures++; console.log('FAIL ' + what + ': got ' + JSON.stringify(got) + ', want ' + JSON.stringify(want)); }
}
function box() { return document.body.children.filter(function (n) { return n.id === 'sexy-box'; })[0]; }
function buttons() { return box().children[1].children; }
)JS";

// The results array is shared by the callbacks in the order the boxes close: true for the alert,
// false for the cancelled confirm, ANNA for the prompt, false for the cancelled prompt. Two
// children of the body mean one overlay and one box, so a second box opened at once would raise
// the count. An exception in any step stops the script before its last line, and then ALL OK is
// not printed.
const char* const kChecks = R"JS(
same(typeof Sexy, 'undefined', 'nothing before the page is ready');
fire('DOMContentLoaded');
fire('load');
same(typeof Sexy.alert, 'function', 'the page made its alert box');
['alert', 'info', 'error', 'confirm', 'prompt'].forEach(function (k) { same(typeof Sexy[k], 'function', k); });

var results = [];
Sexy.alert('<B>Saved</B>', { onComplete: function (r) { results.push(r); } });
same(box().className, 'sexy-alert', 'alert box');
same(box().children[0].innerHTML, '<B>Saved</B>', 'the text as given');
same(buttons().length, 1, 'alert: OK only');
same(document.focused, buttons()[0], 'OK has the focus');
// Asked for while the first is open: waits.
Sexy.confirm('Submit?', { onComplete: function (r) { results.push(r); }, textBoxBtnOk: 'Yes', textBoxBtnCancel: 'No' });
same(document.body.children.length, 2, 'one box at a time (overlay and box)');
buttons()[0].onclick();
same(results[0], true, 'alert closed with OK');
same(box().className, 'sexy-confirm', 'the waiting box comes next');
same(buttons()[0].innerHTML + '/' + buttons()[1].innerHTML, 'Yes/No', 'own button texts');
buttons()[1].onclick();
same(results[1], false, 'confirm cancelled');
same(document.body.children.length, 0, 'nothing left open');

Sexy.prompt('Name?', 'ANN', { onComplete: function (r) { results.push(r); } });
var input = box().children[0].children[0];
same(input.value, 'ANN', 'prompt shows the value');
same(document.focused, input, 'the text box has the focus');
input.value = 'ANNA';
buttons()[0].onclick();
same(results[2], 'ANNA', 'prompt gives the text');
Sexy.prompt('Name?', '', { onComplete: function (r) { results.push(r); } });
buttons()[1].onclick();
same(results[3], false, 'prompt cancelled');
Sexy.error('Bad');
same(box().className, 'sexy-error', 'error box');
buttons()[0].onclick();
same(document.body.children.length, 0, 'closed without a callback');

console.log(failures ? 'FAILED' : 'ALL OK');
)JS";

TEST(AlertBox, RunsInNode) {
  // The path is fixed when the test is built; an empty one skips the test instead of failing it.
  const char* node = NODE_PROGRAM;
  if (std::string(node).empty()) GTEST_SKIP() << "Node.js is not installed";
  std::optional<std::string> helper = framework::read_whole_file(WEB_ROOT "/mootools.js");
  std::optional<std::string> alertbox = framework::read_whole_file(WEB_ROOT "/sexyalertbox.packed.js");
  // Both optionals are dereferenced below, so the test has to stop here when either script could
  // not be read.
  ASSERT_TRUE(helper && alertbox);
  harness::TempDir dir("alertbox");
  // The order matters: the document and window must exist before the library scripts and the
  // page's own script run, and the checks come last because they fire the ready events. The line
  // ends between the parts keep a closing line comment in one file from swallowing the start of
  // the next.
  std::string code =
      kDocument + *helper + "\n" + *alertbox + "\n" + inline_scripts(common::special_alert_text()) + kChecks;
  harness::ProcessResult r = harness::run_program(node, {dir.write("alertbox.js", code)});
  EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
  // A failed check only counts and prints, leaving the exit status at 0, so the text is what
  // proves success; the status catches a script that broke off.
  EXPECT_NE(r.stdout_text.find("ALL OK"), std::string::npos) << r.stdout_text << r.stderr_text;
}

}  // namespace
