// Which browser the page runs in, for the few places where layouts differ.
var isFF = navigator.userAgent.indexOf("Firefox") != -1;
var isIE = !isFF && (navigator.userAgent.indexOf("MSIE") != -1 || navigator.userAgent.indexOf("Trident") != -1);
