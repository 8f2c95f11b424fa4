// Start page helpers: the hover picture of a command icon and a table that
// fills the page height.
function changeImageState(image, state) {
  if (!image || !image.src) return;
  var src = image.src;
  if (state === 1 && src.indexOf("_on.png") < 0) {
    image.setAttribute("data-off", src);
    var on = src.replace(/\.png$/, "_on.png");
    var probe = new Image();
    probe.onload = function () { image.src = on; };
    probe.src = on;
  } else if (state === 0 && image.getAttribute("data-off")) {
    image.src = image.getAttribute("data-off");
  }
}

function setFullHeight(id) {
  var element = document.getElementById(id);
  if (!element) return;
  var height = window.innerHeight || document.documentElement.clientHeight;
  element.style.height = height + "px";
}
