'use strict';
// Pictures for the image viewer tests, served by the fake service.

// An SVG has any intrinsic size without decoding a giant bitmap; it has no thumbnail by name.
function servePicture(service, w, h, path = `/uploads/p${w}x${h}.svg`, extra = {}) {
  service.answer('GET', path, {
    type: 'image/svg+xml',
    body: `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="100%" height="100%" fill="#4a7"/></svg>`,
    ...extra,
  });
  return service.base + path;
}

// Opens the viewer on `url` and waits until the picture has decoded.
async function openPicture(page, url) {
  await page.evaluate((u) => zoomImage(u), url);
  await page.waitForFunction(() => {
    const img = document.getElementById('bigImg');
    return img.complete && img.naturalWidth > 0;
  }, null, { polling: 20 });
}

module.exports = { servePicture, openPicture };
