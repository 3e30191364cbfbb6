// Tool tips of the payroll pages: Tip(html) shows a small box beside the mouse pointer,
// UnTip() hides it.
var tipBox = null;
function tipFollow(e) {
  if (!tipBox) return;
  e = e || window.event;
  tipBox.style.left = (e.pageX || e.clientX) + 12 + "px";
  tipBox.style.top = (e.pageY || e.clientY) + 12 + "px";
}
function Tip(html) {
  if (!tipBox) {
    tipBox = document.createElement("DIV");
    tipBox.style.cssText = "position:absolute; z-index:99; padding:4px; border:1px solid #1f4e79; " +
                           "background:#fffbe6; font:8pt Arial; display:none";
    document.body.appendChild(tipBox);
    document.addEventListener("mousemove", tipFollow);
  }
  tipBox.innerHTML = html;
  tipBox.style.display = "block";
}
function UnTip() {
  if (tipBox) tipBox.style.display = "none";
}
